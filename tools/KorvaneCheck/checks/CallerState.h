#pragma once
// What a library may change of its caller's state and leave so: the calling thread's settings, a quit
// message in the thread's queue, the process's unhandled-exception filter. The session reads them
// around the load, the call and the unload, and puts them back once the library is gone; these checks
// say what each step left.

#include "libcall/watch/Leftover.h"

#include <vector>

#include <windows.h>

namespace korvane::tools
{

class CheckReport;
class StepStates;
struct LibraryImage;

// Gives the calling thread the settings Korvane's window thread has, so that a library that changes
// them shows.
void TakeProgramThreadSettings() noexcept;

// The thread's settings step by step, and COM initialised on the thread and never uninitialised.
void CheckThreadSettings(const StepStates& states, const std::vector<libcall::Leftover>& leftovers,
                         CheckReport& report);

// The process's current directory and DLL directory step by step, and folders added to the search.
void CheckProcessSettings(const StepStates& states, const std::vector<libcall::Leftover>& leftovers,
                          CheckReport& report);

// Takes a quit message out of the calling thread's queue, if one is there, and says so.
void CheckNoQuitPosted(CheckReport& report);

// Whether the process's unhandled-exception filter after the unload is the one before the load.
void CheckFilterLeft(const StepStates& states, const LibraryImage& image, CheckReport& report);

} // namespace korvane::tools
