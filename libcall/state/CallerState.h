#pragma once
// Everything of its caller's that a library can change and leave so, in one snapshot: the thread's
// floating-point settings (which the fault guard also puts back right after the call), the thread's
// other settings, the process's, and its unhandled-exception filter.

#include "libcall/state/ProcessSettings.h"
#include "libcall/state/ThreadSettings.h"
#include "runtime/guard/FloatingPointState.h"

#include <vector>

namespace korvane::libcall
{

struct CallerState
{
    runtime::FloatingPointState floatingPoint;
    ThreadSettings thread;
    ProcessSettings process;
    UnhandledFilterSetting unhandledFilter;

    static CallerState Capture()
    {
        return {runtime::FloatingPointState::Current(), ThreadSettings::Capture(), ProcessSettings::Capture(),
                UnhandledFilterSetting::Capture()};
    }

    // Makes this the state again where `now` differs; the floating-point settings are put back in any
    // case, their sticky flags too.
    void RestoreWhereChanged(const CallerState& now) const
    {
        floatingPoint.Restore();
        thread.RestoreWhereChanged(now.thread);
        process.RestoreWhereChanged(now.process);
        if (!unhandledFilter.Same(now.unhandledFilter))
            unhandledFilter.Restore();
    }
};

} // namespace korvane::libcall
