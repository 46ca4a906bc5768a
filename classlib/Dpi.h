#pragma once
// Dots per inch, per monitor. The functions that tell a window's dpi came with Windows 10; on older
// systems the system-wide value stands in, so each is looked up at run time.

#include <windows.h>

namespace korvane::classlib
{

inline constexpr int DesignDpi = 96;

// `length` (pixels at 96 dpi) at `dpi`.
inline int Scale(int length, int dpi)
{
    return MulDiv(length, dpi, DesignDpi);
}

int SystemDpi();
int WindowDpi(HWND window);

// The window size whose client area is `clientWidth` x `clientHeight` at `dpi`.
SIZE WindowSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi);

} // namespace korvane::classlib
