/*
 * Reads and sets the calling thread's DPI awareness through user32 functions looked up by name
 * once, on first use, and kept in static pointers.
 */
#include "runtime/guard/ThreadDpiAwareness.h"

#include "runtime/win32/SystemFunction.h"

namespace korvane::runtime
{

ThreadDpiAwareness ThreadDpiAwareness::Current() noexcept
{
    static const auto get =
        SystemFunction<DPI_AWARENESS_CONTEXT(WINAPI*)()>(L"user32.dll", "GetThreadDpiAwarenessContext");
    ThreadDpiAwareness awareness;
    if (get != nullptr)
        awareness.context_ = get();
    return awareness;
}

ThreadDpiAwareness ThreadDpiAwareness::Of(DPI_AWARENESS_CONTEXT context) noexcept
{
    ThreadDpiAwareness awareness;
    awareness.context_ = context;
    return awareness;
}

void ThreadDpiAwareness::Restore() const noexcept
{
    static const auto set = SystemFunction<DPI_AWARENESS_CONTEXT(WINAPI*)(DPI_AWARENESS_CONTEXT)>(
        L"user32.dll", "SetThreadDpiAwarenessContext");
    // Null means that no awareness was recorded, as when Current found no getter, so the thread is
    // left as it is.
    if (set != nullptr && context_ != nullptr)
        set(context_);
}

} // namespace korvane::runtime
