#include "libcall/watch/WindowBaseline.h"

namespace korvane::libcall
{

void WindowBaseline::Take()
{
    std::call_once(once_, [this] { windows_ = ThreadWindows::Capture(thread_); });
}

const ThreadWindows* WindowBaseline::Close()
{
    // Waits for a reading another thread is taking; once this has run, none is taken any more.
    std::call_once(once_, [] {});
    return windows_ ? &*windows_ : nullptr;
}

} // namespace korvane::libcall
