// The least a Win32 program does to show a window and wait for input: the start-up benchmark's floor.
// One window of Korvane's size and colour, no controls, no resources, nothing but user32.

#include <windows.h>

namespace korvane::benchmarks
{
namespace
{

constexpr wchar_t ClassName[] = L"KorvaneEmptyWindow";
constexpr DWORD Style = WS_OVERLAPPEDWINDOW;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
    {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace
} // namespace korvane::benchmarks

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    using namespace korvane::benchmarks;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = ClassName;
    if (RegisterClassExW(&windowClass) == 0)
        return 1;

    // The same client area as Korvane's main window at 96 dpi, so that both paint as many pixels.
    RECT frame{0, 0, 624, 441};
    AdjustWindowRectEx(&frame, Style, FALSE, 0);
    const HWND window =
        CreateWindowExW(0, ClassName, L"EmptyWindow", Style, CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                        frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (window == nullptr)
        return 1;
    ShowWindow(window, showCommand);
    UpdateWindow(window);

    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
    {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
