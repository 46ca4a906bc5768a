#pragma once
// Start-up: from process creation to the main window shown and waiting for input.

#include <string>

namespace korvane::benchmarks
{

struct StartupTiming
{
    double program = 0;     // median seconds of Korvane.exe
    double handWritten = 0; // median seconds of HandWrittenWindow.exe: Korvane's window by hand, the floor
    double empty = 0;       // median seconds of EmptyWindow.exe: a bare window, no manifest, no controls
    int runs = 0;
};

// Throws BenchError before timing anything when the hand-written window is not Korvane's window.
StartupTiming TimeStartups(const std::wstring& binFolder, int runs);

} // namespace korvane::benchmarks
