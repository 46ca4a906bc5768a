#pragma once
// Whether a library leaks at each load and unload: the same load, call, release and unload many times
// in one process, and the process's private memory and open handles compared after the first tenth
// of them and after the last.

#include "tools/KorvaneCheck/shared/LeakSeries.h"

#include <string>

namespace korvane::tools
{

struct CheckInput;
class CheckReport;

// Runs `loads` rounds of load, call, release and unload with `input` and reports the two checks; a
// round that fails (no load, a fault) ends the series with a note instead. Writes a Stage record as
// each step starts. `loads` is at least LeakMinimumLoads.
void CheckLeaks(const std::wstring& libraryPath, const CheckInput& input, int loads, CheckReport& report);

} // namespace korvane::tools
