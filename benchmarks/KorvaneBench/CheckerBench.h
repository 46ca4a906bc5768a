#pragma once
// The checker's speed: KorvaneCheck.exe checking the sample library with its default options, against
// its floor (CheckerFloor.h), both started by this process the same way and timed from the start to
// the end of their process.

#include <string>

namespace korvane::benchmarks
{

struct CheckerTiming
{
    double checker = 0; // median seconds of KorvaneCheck.exe mySampleLibrary.dll
    double floor = 0;   // median seconds of the floor's parent and its bare children
    int children = 0;   // child processes on each side
    int cycles = 0;     // loads, calls and unloads of the library on each side, over all children
    int runs = 0;       // timed runs per side
};

// Throws BenchError when KorvaneCheck.exe is not in `binFolder` or does not pass the sample library: a
// checker that stops early, or reports a failure, checked something else than it should.
CheckerTiming TimeChecker(const std::wstring& binFolder, int runs);

} // namespace korvane::benchmarks
