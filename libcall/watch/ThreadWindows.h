#pragma once
// The windows of the session's thread, the program's own, and what of them a library can change and
// leave so: each window's procedure and whether it is enabled, the procedure of each window class they
// use, and which window holds the mouse.

#include <cstdint>
#include <vector>

#include <windows.h>

namespace korvane::libcall
{

class ThreadWindows
{
  public:
    struct Window
    {
        HWND handle;
        LONG_PTR procedure;
        bool enabled;
    };
    struct WindowClass
    {
        ATOM atom;
        HWND example; // a window of the class, through which its procedure is read and written
        ULONG_PTR procedure;
        // For a class of the system's that no window of the thread used: its name, through which its
        // procedure is read (and there is no example).
        const wchar_t* systemName = nullptr;
    };

    // `thread`'s windows now: the top-level ones and all their children, and the classes they use and
    // the system's own controls' classes. Read from any thread of the process.
    static ThreadWindows Capture(DWORD thread);

    const std::vector<Window>& Windows() const noexcept { return windows_; }
    const std::vector<WindowClass>& Classes() const noexcept { return classes_; }
    HWND MouseCapture() const noexcept { return capture_; }

    bool Has(HWND window) const noexcept;
    const Window* Find(HWND window) const noexcept;
    const WindowClass* FindClass(ATOM atom) const noexcept;

  private:
    std::vector<Window> windows_;
    std::vector<WindowClass> classes_;
    HWND capture_ = nullptr;
};

} // namespace korvane::libcall
