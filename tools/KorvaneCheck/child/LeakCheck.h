#pragma once
// Whether a library leaks at each load and unload: the same load, call, release and unload many times
// in one process, and the process's private memory and open handles compared after the first tenth
// of them and after the last.

#include <string>

namespace korvane::tools
{

struct CheckInput;
class Report;

// The most a load, call, release and unload may add to the process, on average over the measured
// loads, before the checker calls it a leak. Measured under Wine 8: the samples and a library that
// pins itself add nothing (0.0 KiB and 0 handles per load over 20 to 200 loads; one page more or less
// is 0.2 KiB over 20), a library with libstdc++ and winpthreads linked in statically adds 4.6 to
// 5.5 KiB and 2 handles per load, one that keeps 64 KiB at each load 65 KiB.
inline constexpr double LeakKiBPerLoad = 2.0;
inline constexpr double LeakHandlesPerLoad = 0.25;

// The fewest loads that measure anything: a tenth to warm up, the rest measured, and one page more or
// less still far below the limit.
inline constexpr unsigned long LeakMinimumLoads = 10;

// Runs `loads` rounds of load, call, release and unload with `input` and reports the two checks; a
// round that fails (no load, a fault) ends the series with a note instead. Writes a Stage record as
// each step starts. `loads` is at least LeakMinimumLoads.
void CheckLeaks(const std::wstring& libraryPath, const CheckInput& input, int loads, Report& report);

} // namespace korvane::tools
