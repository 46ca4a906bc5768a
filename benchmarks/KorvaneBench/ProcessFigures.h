#pragma once
// What a process holds, read from outside it (or from itself).

#include <cstddef>

#include <windows.h>

namespace korvane::benchmarks
{

struct MemoryFigures
{
    std::size_t workingSet = 0;
    std::size_t peakWorkingSet = 0;
    // PrivateUsage where the system reports it; Wine 8 reports 0 there, and its PagefileUsage is the
    // process's resident private (anonymous) memory, so that stands in.
    std::size_t privateBytes = 0;
    std::size_t peakPrivateBytes = 0; // PeakPagefileUsage: under Wine 8 the current value, not a peak
};

// `process` needs PROCESS_QUERY_LIMITED_INFORMATION and PROCESS_VM_READ.
MemoryFigures ReadMemory(HANDLE process);

// The process's open kernel handles (runtime::CountProcessHandles: GetProcessHandleCount on Windows,
// each handle value asked about under Wine 8, where that reports 0).
std::size_t CountHandles(DWORD processId);

} // namespace korvane::benchmarks
