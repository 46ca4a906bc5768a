#pragma once
// The limits of the leak series (child/LeakCheck.h), which the usage text and the contract page state.

namespace korvane::tools
{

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

} // namespace korvane::tools
