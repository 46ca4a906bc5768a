#include "libcall/watch/WindowBaseline.h"

namespace korvane::libcall
{

void WindowBaseline::Take()
{
    // Held while the windows are read: another thread that gets here meanwhile waits for the reading.
    const std::lock_guard hold(lock_);
    if (settled_)
        return;
    windows_ = ThreadWindows::Capture(thread_);
    settled_ = true;
}

const ThreadWindows* WindowBaseline::Close()
{
    const std::lock_guard hold(lock_);
    settled_ = true;
    return windows_ ? &*windows_ : nullptr;
}

} // namespace korvane::libcall
