#pragma once
// The calling thread's DPI awareness. A library may switch it (SetThreadDpiAwarenessContext) and leave
// it so; a window the program makes afterwards on the same thread, such as the box that reports the
// library's fault, would then come out DPI-unaware: too small, or stretched and blurred.

#include <windows.h>

namespace korvane::runtime
{

class ThreadDpiAwareness
{
  public:
    // The thread's awareness now; nothing where the system has no per-thread awareness (before
    // Windows 10 1607), and then Restore does nothing either.
    static ThreadDpiAwareness Current() noexcept;

    // An awareness given by its context, such as DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2.
    static ThreadDpiAwareness Of(DPI_AWARENESS_CONTEXT context) noexcept;

    // Makes it the thread's awareness again.
    void Restore() const noexcept;

    DPI_AWARENESS_CONTEXT Context() const noexcept { return context_; }

  private:
    DPI_AWARENESS_CONTEXT context_ = nullptr;
};

} // namespace korvane::runtime
