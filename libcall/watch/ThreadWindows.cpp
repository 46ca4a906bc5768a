#include "libcall/watch/ThreadWindows.h"

#include <algorithm>

namespace korvane::libcall
{
namespace
{

// The system's classes of controls and dialogs, which every window of the process shares: a procedure
// a library leaves on one reaches the next control made of it, a message box's text say.
constexpr const wchar_t* SystemClasses[] = {L"Static",    L"Button",    L"Edit",      L"ListBox", L"ComboBox",
                                            L"ComboLBox", L"ScrollBar", L"MDIClient", L"#32770"};

// The window holding the mouse for `thread`'s input.
HWND MouseCaptureOf(DWORD thread)
{
    if (thread == GetCurrentThreadId())
        return GetCapture();
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(thread, &info) ? info.hwndCapture : nullptr;
}

} // namespace

ThreadWindows ThreadWindows::Capture(DWORD thread)
{
    ThreadWindows windows;
    std::vector<HWND> handles;
    EnumThreadWindows(
        thread,
        [](HWND window, LPARAM list) {
            auto& found = *reinterpret_cast<std::vector<HWND>*>(list);
            found.push_back(window);
            EnumChildWindows(
                window,
                [](HWND child, LPARAM into) {
                    reinterpret_cast<std::vector<HWND>*>(into)->push_back(child);
                    return TRUE;
                },
                list);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&handles));
    windows.windows_.reserve(handles.size());
    for (const HWND window : handles)
    {
        windows.windows_.push_back({window, GetWindowLongPtrW(window, GWLP_WNDPROC), IsWindowEnabled(window) != FALSE});
        const auto atom = static_cast<ATOM>(GetClassLongPtrW(window, GCW_ATOM));
        if (atom != 0 && windows.FindClass(atom) == nullptr)
            windows.classes_.push_back({atom, window, GetClassLongPtrW(window, GCLP_WNDPROC)});
    }
    for (const wchar_t* name : SystemClasses)
    {
        WNDCLASSEXW info{};
        info.cbSize = sizeof info;
        const auto atom = static_cast<ATOM>(GetClassInfoExW(nullptr, name, &info));
        if (atom != 0 && windows.FindClass(atom) == nullptr)
            windows.classes_.push_back({atom, nullptr, reinterpret_cast<ULONG_PTR>(info.lpfnWndProc), name});
    }
    windows.capture_ = MouseCaptureOf(thread);
    return windows;
}

bool ThreadWindows::Has(HWND window) const noexcept
{
    return Find(window) != nullptr;
}

const ThreadWindows::Window* ThreadWindows::Find(HWND window) const noexcept
{
    const auto found =
        std::find_if(windows_.begin(), windows_.end(), [&](const Window& entry) { return entry.handle == window; });
    return found != windows_.end() ? &*found : nullptr;
}

const ThreadWindows::WindowClass* ThreadWindows::FindClass(ATOM atom) const noexcept
{
    const auto found =
        std::find_if(classes_.begin(), classes_.end(), [&](const WindowClass& entry) { return entry.atom == atom; });
    return found != classes_.end() ? &*found : nullptr;
}

} // namespace korvane::libcall
