#pragma once
// Start-up: from process creation to the main window shown and waiting for input.

#include <string>

namespace korvane::benchmarks
{

struct StartupTiming
{
    double program = 0; // median seconds of Korvane.exe
    double floor = 0;   // median seconds of EmptyWindow.exe
    int runs = 0;
};

StartupTiming TimeStartups(const std::wstring& binFolder, int runs);

} // namespace korvane::benchmarks
