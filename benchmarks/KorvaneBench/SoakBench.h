#pragma once
// Stability: many presses of Button1 in the real Korvane.exe with the sample library, and what the
// process holds after the first ones against after the last.

#include <cstddef>
#include <string>

namespace korvane::benchmarks
{

struct SoakFigures
{
    std::size_t privateBytes = 0;
    std::size_t workingSet = 0;
    std::size_t handles = 0;
    unsigned long gdiObjects = 0; // GetGuiResources; 0 under Wine, which does not count them
    unsigned long userObjects = 0;
};

struct SoakResult
{
    int presses = 0;
    int early = 0; // presses before the first reading
    SoakFigures afterEarly;
    SoakFigures afterLast;
    double secondsPerPress = 0;            // mean over the whole run, including the message's way there and back
    unsigned long reportedHandleCount = 0; // what GetProcessHandleCount says, for comparison
};

SoakResult Soak(const std::wstring& binFolder, int presses);

} // namespace korvane::benchmarks
