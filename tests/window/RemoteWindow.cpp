/*
 * Reads and drives a window that belongs to another process. Text passes through Send, which waits
 * a bounded time and turns silence into a DriverError, while PostKey and PostClick only queue
 * input and return before it is handled. Place, focus and activation are asked of the system
 * instead.
 */
#include "tests/window/RemoteWindow.h"

#include "tests/window/DriverError.h"
#include "tests/window/Text.h"
#include "tests/window/WindowSearch.h"

namespace korvane::tests::window
{

LRESULT Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD_PTR result = 0;
    // Wine 8 may return 0 with no error for a message that was answered with 0.
    SetLastError(ERROR_SUCCESS);
    // The return value tells only whether the call completed; the window's own answer arrives in
    // result.
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, Patience, &result))
    {
        // Read before ClassOf, which calls the system again.
        const DWORD error = GetLastError();
        if (error != ERROR_SUCCESS)
            throw DriverError("the window " + ToUtf8(ClassOf(window)) + " did not answer message " +
                              std::to_string(message) + " (" + ToUtf8(runtime::SystemErrorText(error)) + ")");
    }
    return static_cast<LRESULT>(result);
}

std::wstring TextOf(HWND window)
{
    const auto length = static_cast<std::size_t>(Send(window, WM_GETTEXTLENGTH));
    // WM_GETTEXT counts the terminator in the buffer size, so a text of 5 units needs room for 6.
    std::wstring text(length + 1, L'\0');
    const auto copied = static_cast<std::size_t>(
        Send(window, WM_GETTEXT, static_cast<WPARAM>(text.size()), reinterpret_cast<LPARAM>(text.data())));
    // The text can change between the two messages, so the smaller count wins: length 5 with 3
    // copied leaves 3 units, without terminator or unused tail.
    text.resize(copied < length ? copied : length);
    return text;
}

std::wstring TextOrEmpty(HWND window)
{
    try
    {
        return TextOf(window);
    }
    catch (const DriverError&)
    {
        return {};
    }
}

void SetText(HWND window, const std::wstring& text)
{
    if (!Send(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())))
        throw DriverError("WM_SETTEXT was refused by " + ToUtf8(ClassOf(window)));
}

RECT RectInParent(HWND child)
{
    RECT rect{};
    GetWindowRect(child, &rect);
    // A null source means screen coordinates, and the RECT is converted as two corner points. With
    // the parent's client origin at (100, 200), a child at (110, 220) gets left 10, top 20.
    MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

SIZE ClientSize(HWND window)
{
    RECT rect{};
    GetClientRect(window, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

std::string Describe(const RECT& rect)
{
    return "left " + std::to_string(rect.left) + " top " + std::to_string(rect.top) + " width " +
           std::to_string(rect.right - rect.left) + " height " + std::to_string(rect.bottom - rect.top);
}

namespace
{

GUITHREADINFO ThreadInfoOf(HWND window)
{
    GUITHREADINFO info{};
    // GetGUIThreadInfo fails unless the size is set beforehand.
    info.cbSize = sizeof info;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info);
    return info;
}

} // namespace

HWND FocusOf(HWND window)
{
    return ThreadInfoOf(window).hwndFocus;
}

HWND ActiveOf(HWND window)
{
    return ThreadInfoOf(window).hwndActive;
}

void PostKey(HWND window, UINT virtualKey)
{
    const auto scanCode = static_cast<LPARAM>(MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC));
    // The low word is the repeat count and the scan code starts at bit 16: scan code 0x1C gives
    // 0x001C0001.
    const LPARAM down = 1 | (scanCode << 16);
    // A release also sets bit 30 (the key was down) and bit 31 (it is going up), which turns that
    // example into 0xC01C0001.
    const LPARAM up = down | (LPARAM{1} << 30) | (LPARAM{1} << 31);
    PostMessageW(window, WM_KEYDOWN, virtualKey, down);
    PostMessageW(window, WM_KEYUP, virtualKey, up);
}

void PostClick(HWND window, POINT point)
{
    const LPARAM where = MAKELPARAM(point.x, point.y);
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
    PostMessageW(window, WM_LBUTTONUP, 0, where);
}

} // namespace korvane::tests::window
