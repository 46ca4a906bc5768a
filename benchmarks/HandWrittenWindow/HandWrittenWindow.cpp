// The start-up benchmark's fair floor: Korvane's window written by hand straight against Win32, in one
// file. The executable links Korvane's own resources (the manifest with common controls 6 and
// per-monitor dpi awareness, the icon, the version record), and the window is Korvane's: the same
// client size, colour, font, controls, styles, ids and tab order, the same message loop and the same
// dpi handling, computed by the same few functions of dpi arithmetic (classlib/Dpi.h), so that both
// windows size themselves alike. What it leaves out is what Korvane adds on top of a window: the class
// library's forms, controls and application object, the form description read from the resources, the restricted
// library search and the report of unhandled exceptions. Its button makes the library call the way the texts'
// floor makes it (no guard, no check of the answer's block, the length from the size header), for the
// benchmark of a whole press.

#include "classlib/Dpi.h"
#include "runtime/win32/HandleOwner.h"
#include "runtime/memory/MemoryManager.h"
#include "ui/frmMainControls.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include <korvane_plugin.h>

#include <windows.h>

#include <commctrl.h>

namespace korvane::benchmarks
{
namespace
{

constexpr wchar_t ClassName[] = L"KorvaneHandWrittenWindow";
// Korvane's caption, so that the title bar draws the same text; the benchmark tells the two windows
// apart by their process.
constexpr wchar_t Caption[] = L"Form1";
constexpr DWORD Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD ExStyle = WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;

// Lengths are pixels at 96 dpi, scaled to the dpi of the monitor that shows the window.
constexpr int ClientWidth = 624;
constexpr int ClientHeight = 441;
constexpr int FontHeight = -12;
constexpr wchar_t FontName[] = L"Segoe UI";

constexpr wchar_t EditClass[] = L"EDIT";
constexpr wchar_t ButtonClass[] = L"BUTTON";

struct ChildDesign
{
    const wchar_t* windowClass;
    const wchar_t* text;
    int id;
    DWORD style;
    DWORD exStyle;
    int left, top, width, height;
};

// In tab order: created in this order, their z-order is the order the dialog manager walks for Tab.
constexpr std::array<ChildDesign, 3> Children{{
    {EditClass, L"Edit1", ui::Edit1Id, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 8, 24, 345, 23},
    {EditClass, L"Edit2", ui::Edit2Id, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, 8, 53, 345, 23},
    {ButtonClass, L"Button1", ui::Button1Id, WS_TABSTOP | BS_PUSHBUTTON, 0, 8, 82, 75, 25},
}};

using classlib::Scale;
using classlib::SystemDpi;
using classlib::WindowDpi;

SIZE WindowSize(int dpi)
{
    return classlib::WindowSizeForClient(ClientWidth, ClientHeight, Style, ExStyle, dpi);
}

runtime::FontOwner MakeFont(int dpi)
{
    LOGFONTW logFont{};
    logFont.lfHeight = Scale(FontHeight, dpi);
    logFont.lfWeight = FW_NORMAL;
    logFont.lfCharSet = DEFAULT_CHARSET;
    logFont.lfQuality = DEFAULT_QUALITY;
    static_assert(std::size(FontName) <= LF_FACESIZE);
    std::copy(std::begin(FontName), std::end(FontName), logFont.lfFaceName);
    return runtime::FontOwner(CreateFontIndirectW(&logFont));
}

// What the window procedure needs between messages. Declared in wWinMain, so it outlives the message
// loop; the font is deleted after the window that uses it.
struct WindowState
{
    WindowState() = default;
    WindowState(const WindowState&) = delete;
    WindowState& operator=(const WindowState&) = delete;
    ~WindowState()
    {
        // Only when the loop ended without the window being closed (GetMessageW failed).
        if (window != nullptr)
            DestroyWindow(window);
    }

    runtime::FontOwner font;
    HWND window = nullptr; // null again once the system has destroyed it
    std::array<HWND, Children.size()> children{};
    HWND lastFocus = nullptr;
};

void PlaceChildren(const WindowState& state, int dpi)
{
    for (std::size_t i = 0; i < Children.size(); ++i)
    {
        const ChildDesign& child = Children[i];
        SetWindowPos(state.children[i], nullptr, Scale(child.left, dpi), Scale(child.top, dpi), Scale(child.width, dpi),
                     Scale(child.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(state.children[i], WM_SETFONT, reinterpret_cast<WPARAM>(state.font.Get()), TRUE);
    }
}

bool CreateChildren(WindowState& state, HINSTANCE instance, int dpi)
{
    for (std::size_t i = 0; i < Children.size(); ++i)
    {
        const ChildDesign& child = Children[i];
        const HWND handle = CreateWindowExW(
            child.exStyle, child.windowClass, child.text, child.style | WS_CHILD | WS_VISIBLE, Scale(child.left, dpi),
            Scale(child.top, dpi), Scale(child.width, dpi), Scale(child.height, dpi), state.window,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(child.id)), instance, nullptr);
        if (handle == nullptr)
            return false;
        // A single-line edit takes 32 767 characters from the keyboard unless told otherwise; Korvane's
        // take as much as a person types or pastes.
        if (child.windowClass == EditClass)
            SendMessageW(handle, EM_SETLIMITTEXT, 0, 0);
        // Not redrawn: nothing is shown yet.
        SendMessageW(handle, WM_SETFONT, reinterpret_cast<WPARAM>(state.font.Get()), FALSE);
        state.children[i] = handle;
    }
    return true;
}

// The focus returns to the control that had it, or goes to the first in tab order.
void RestoreFocus(const WindowState& state)
{
    const HWND target = state.lastFocus != nullptr ? state.lastFocus : state.children[0];
    if (target != nullptr && GetFocus() != target)
        SetFocus(target);
}

// A press by hand: Edit1's text, the library loaded, called and unloaded, its answer copied (the length
// from its size header) and the block released before the unload, and the copy set into Edit2.
void Press(const WindowState& state)
{
    const HWND edit1 = state.children[0];
    const HWND edit2 = state.children[1];
    std::wstring input(static_cast<std::size_t>(GetWindowTextLengthW(edit1)) + 1, L'\0');
    input.resize(static_cast<std::size_t>(GetWindowTextW(edit1, input.data(), static_cast<int>(input.size()))));
    std::unique_ptr<wchar_t[]> copy;
    {
        const runtime::ModuleOwner library(LoadLibraryW(L"mySampleLibrary.dll"));
        if (!library)
            return;
        const auto getMyText = reinterpret_cast<KorvaneGetMyTextFunction>(
            reinterpret_cast<void*>(GetProcAddress(library.Get(), "GetMyText")));
        wchar_t* const answer = getMyText != nullptr ? getMyText(input.c_str()) : nullptr;
        if (answer == nullptr)
            return;
        unsigned char* const block = reinterpret_cast<unsigned char*>(answer) - KORVANE_ANSWER_HEADER_SIZE;
        std::uint32_t size = 0;
        std::memcpy(&size, block, sizeof size);
        const std::size_t length = (size - KORVANE_ANSWER_HEADER_SIZE) / sizeof(wchar_t) - 1;
        copy = std::make_unique_for_overwrite<wchar_t[]>(length + 1);
        std::memcpy(copy.get(), answer, length * sizeof(wchar_t));
        copy[length] = L'\0';
        runtime::TryRelease(block);
    }
    SetWindowTextW(edit2, copy.get());
}

// The window's state: handed over with WM_NCCREATE, then kept in the window's user data.
WindowState* StateOf(HWND window, UINT message, LPARAM lParam)
{
    if (message != WM_NCCREATE)
        return reinterpret_cast<WindowState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    auto* const state = static_cast<WindowState*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    state->window = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    return state;
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowState* const state = StateOf(window, message, lParam);
    if (state == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    switch (message)
    {
    case WM_DPICHANGED: {
        // The suggested rectangle keeps the window where the user put it at the new dpi.
        const RECT& suggested = *reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                     suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
        runtime::FontOwner font = MakeFont(HIWORD(wParam));
        if (font)
        {
            // The old font is deleted only once no control uses it.
            std::swap(state->font, font);
            PlaceChildren(*state, HIWORD(wParam));
        }
        return 0;
    }
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE)
        {
            const HWND focus = GetFocus();
            if (focus != nullptr && IsChild(window, focus))
                state->lastFocus = focus;
        }
        else
            RestoreFocus(*state);
        return 0;
    case WM_SETFOCUS:
        RestoreFocus(*state);
        return 0;
    case WM_COMMAND:
        if (lParam != 0 && LOWORD(wParam) == ui::Button1Id && HIWORD(wParam) == BN_CLICKED)
            Press(*state);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        state->window = nullptr;
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace
} // namespace korvane::benchmarks

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand)
{
    using namespace korvane::benchmarks;

    // The edits and the button come from common controls 6, which the manifest asks for.
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);

    // LoadIconW shares the large icon; the small one, made at the small icon's size, is ours to give
    // back, after the window that shows it.
    const korvane::runtime::IconOwner smallIcon(static_cast<HICON>(LoadImageW(
        instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0)));
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, L"MAINICON");
    windowClass.hIconSm = smallIcon.Get();
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = ClassName;
    if (RegisterClassExW(&windowClass) == 0)
        return 1;

    WindowState state;
    const int systemDpi = SystemDpi();
    const SIZE size = WindowSize(systemDpi);
    if (CreateWindowExW(ExStyle, ClassName, Caption, Style, CW_USEDEFAULT, CW_USEDEFAULT, size.cx, size.cy, nullptr,
                        nullptr, instance, &state) == nullptr)
        return 1;
    // Where the system put the window decides its dpi; the size above assumed the primary monitor's.
    const int dpi = WindowDpi(state.window);
    if (dpi != systemDpi)
    {
        const SIZE scaled = WindowSize(dpi);
        SetWindowPos(state.window, nullptr, 0, 0, scaled.cx, scaled.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    state.font = MakeFont(dpi);
    if (!state.font || !CreateChildren(state, instance, dpi))
        return 1;

    ShowWindow(state.window, showCommand);
    UpdateWindow(state.window);

    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
    {
        // The dialog manager gives Tab and Shift+Tab between the controls.
        if (state.window != nullptr && GetAncestor(message.hwnd, GA_ROOT) == state.window &&
            IsDialogMessageW(state.window, &message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
