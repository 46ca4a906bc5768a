#pragma once
// The library text call against its floor, timed side by side in one process.

#include <cstddef>
#include <string>
#include <vector>

namespace korvane::benchmarks
{

struct CallTiming
{
    std::size_t bytes = 0; // of the input text
    double program = 0;    // median seconds of GetTextFromLibrary
    double floor = 0;      // median seconds of the floor
    int runs = 0;          // timed calls per side
};

// How often each side is timed: at least `least` times, and on until `seconds` have passed (short calls
// are cheap and the machine may be shared, so their medians may as well rest on hundreds of calls).
struct Repeats
{
    int least = 31;
    double seconds = 3;
};

// One short text ("Edit1") through the sample library in `libraryFolder`.
CallTiming TimeShortCall(const std::wstring& libraryFolder, Repeats repeats);

// Texts of each size through the echo library in `libraryFolder`.
std::vector<CallTiming> TimeEchoCalls(const std::wstring& libraryFolder, const std::vector<std::size_t>& sizes,
                                      Repeats repeats);

// A text of `bytes` bytes of UTF-16 letters.
std::wstring MakeText(std::size_t bytes);

} // namespace korvane::benchmarks
