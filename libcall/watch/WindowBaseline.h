#pragma once
// The session thread's windows as they were before the library could change any of them, which the
// session compares with what is there before the library's code goes.
//
// Reading them asks the window server several times, which costs a press more than a tenth of its
// time. Most libraries can reach no function that makes or changes a window: they import from the
// kernel and the C run time only. So the reading is taken at the first moment the library could reach
// one, and before it can call it: when a module it brings is mapped with an import from a DLL that has
// such functions, when it looks such a DLL or one of its functions up through the loader, or when it
// calls one of its functions through a route (ExportRoutes.h). Until then the windows are as the
// session found them. An observer wants them read from the start.

#include "libcall/watch/ThreadWindows.h"

#include <mutex>
#include <optional>

#include <windows.h>

namespace korvane::libcall
{

class WindowBaseline
{
  public:
    explicit WindowBaseline(DWORD thread) noexcept : thread_(thread) {}
    WindowBaseline(const WindowBaseline&) = delete;
    WindowBaseline& operator=(const WindowBaseline&) = delete;

    // Reads the windows, the first time only; from any thread (a thread of the library's may be the
    // first to reach them).
    void Take();

    // No reading from now on: the session is about to compare. The reading, or null when the library
    // never could reach a window.
    const ThreadWindows* Close();

  private:
    const DWORD thread_;
    std::mutex lock_;
    bool settled_ = false; // read, or closed: no reading from now on
    std::optional<ThreadWindows> windows_;
};

} // namespace korvane::libcall
