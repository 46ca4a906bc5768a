#pragma once
// What a library may change of its caller's state and leave so: the calling thread's DPI awareness
// and error mode, a quit message in the thread's queue, the process's unhandled-exception filter.
// Each is read around the load, the call and the unload, and checked once the library is gone.

#include "runtime/guard/ThreadDpiAwareness.h"

#include <windows.h>

namespace korvane::tools
{

class Report;
struct LibraryImage;

struct ThreadSettings
{
    runtime::ThreadDpiAwareness awareness;
    UINT errorMode = 0;

    static ThreadSettings Current() noexcept;
    void Restore() const noexcept;
};

// The thread settings at each step of a round.
struct ThreadSettingsSteps
{
    ThreadSettings program; // before the load: Korvane's window thread's (per-monitor aware)
    ThreadSettings afterLoad;
    ThreadSettings callEntry;
    ThreadSettings callLeft; // the awareness as the guard read it before putting it back
    ThreadSettings beforeUnload;
    ThreadSettings afterUnload;
    bool called = false;
};

// Gives the calling thread the settings Korvane's window thread has, so that a library that changes
// them shows.
void TakeProgramThreadSettings() noexcept;

void CheckThreadSettings(const ThreadSettingsSteps& steps, Report& report);

// Takes a quit message out of the calling thread's queue, if one is there, and says so.
void CheckNoQuitPosted(Report& report);

// The process's unhandled-exception filter now.
LPTOP_LEVEL_EXCEPTION_FILTER CurrentUnhandledFilter() noexcept;

// Compares the filter now with `before`; a filter the library left is replaced by `before` again.
void CheckFilterLeft(LPTOP_LEVEL_EXCEPTION_FILTER before, const LibraryImage& image, Report& report);

} // namespace korvane::tools
