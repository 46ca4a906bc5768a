#pragma once
// A whole press with a large text in the real Korvane.exe, against the same press in the window
// written by hand (benchmarks/HandWrittenWindow), which makes the library call as the texts' floor does.

#include <cstddef>
#include <string>
#include <vector>

namespace korvane::benchmarks
{

struct PressTiming
{
    std::size_t bytes;
    double program; // median seconds from BM_CLICK sent to its return, Korvane.exe
    double floor;   // the same for the hand-written window
    int presses;    // timed presses per side
};

// Both programs run side by side in one folder with the echo library as "mySampleLibrary.dll"; for
// each size both get the same text in Edit1, and presses alternate between them, `presses` each
// after one that warms up.
std::vector<PressTiming> TimePresses(const std::wstring& binFolder, const std::vector<std::size_t>& sizes, int presses);

} // namespace korvane::benchmarks
