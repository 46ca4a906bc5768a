#pragma once

#include "benchmarks/KorvaneBench/CallBench.h"

#include <cstddef>
#include <string>
#include <vector>

namespace korvane::benchmarks
{

struct Options
{
    // Text sizes in bytes of UTF-16 (two per code unit), without the closing NUL.
    std::vector<std::size_t> sizes = {1u << 10, 64u << 10, 1u << 20, 16u << 20, 64u << 20};
    Repeats calls; // how often benchmarks 1 and 2 time each side
    std::size_t memorySize = 64u << 20;
    int memoryRuns = 3; // fresh processes per side
    int startups = 31;  // starts per program
    int presses = 100000;
    std::wstring binFolder; // Korvane.exe, KorvaneCheck.exe and mySampleLibrary.dll
    std::wstring plotData;  // where to write the call times for the plot; empty for nowhere
    std::vector<std::size_t> pressSizes = {1u << 20, 16u << 20}; // texts for benchmark 6
    int pressRepeats = 5;                                        // timed presses per side and size
    int checkerRuns = 3; // timed runs of the checker and of its floor, benchmark 7
    bool sections[8] = {false, true, true, true, true, true, true, true}; // [1]..[7]: which benchmarks run
};

// Reads the command line; throws BenchError with the usage text for anything it does not know.
Options ParseOptions(const std::vector<std::wstring>& arguments);

// "31": a count from `least`; throws BenchError with the usage text for anything else.
int ParseCount(const std::wstring& text, long least = 1);

// "64K", "16M", "1024": a byte count.
std::size_t ParseSize(const std::wstring& text);

} // namespace korvane::benchmarks
