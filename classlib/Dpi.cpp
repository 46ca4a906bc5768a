/*
 * Finds the dpi of the system or of a window and works out outer window sizes from it, with the
 * newer user32 functions where they exist and older calls otherwise. Each lookup is kept in a
 * static, so it is made once per process.
 */
#include "classlib/Dpi.h"

#include "runtime/win32/HandleOwner.h"
#include "runtime/win32/SystemFunction.h"

namespace korvane::classlib
{
namespace
{

int ScreenDpi()
{
    const runtime::ScreenDeviceContextOwner screen(GetDC(nullptr));
    return GetDeviceCaps(screen.Get(), LOGPIXELSX);
}

} // namespace

int SystemDpi()
{
    static const auto getDpiForSystem = runtime::SystemFunction<UINT(WINAPI*)()>(L"user32.dll", "GetDpiForSystem");
    return getDpiForSystem != nullptr ? static_cast<int>(getDpiForSystem()) : ScreenDpi();
}

int WindowDpi(HWND window)
{
    static const auto getDpiForWindow = runtime::SystemFunction<UINT(WINAPI*)(HWND)>(L"user32.dll", "GetDpiForWindow");
    // GetDpiForWindow returns 0 for an invalid window, which also falls through to the system's
    // dpi.
    if (getDpiForWindow != nullptr)
        if (const UINT dpi = getDpiForWindow(window); dpi != 0)
            return static_cast<int>(dpi);
    return SystemDpi();
}

SIZE WindowSizeForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi)
{
    static const auto adjustForDpi = runtime::SystemFunction<BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT)>(
        L"user32.dll", "AdjustWindowRectExForDpi");
    // A client width of 624 at 144 dpi becomes 936 before the frame is added.
    RECT rect{0, 0, Scale(clientWidth, dpi), Scale(clientHeight, dpi)};
    if (adjustForDpi != nullptr)
        adjustForDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi));
    else
        AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    // Adjusting moves left and top below zero, so the size is the difference of the edges.
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

} // namespace korvane::classlib
