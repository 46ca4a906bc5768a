/*
 * Fetches a process's memory counters and handle count, and reports a failed reading as one of the
 * benchmark's own errors.
 */
#include "benchmarks/KorvaneBench/ProcessFigures.h"

#include "benchmarks/KorvaneBench/Measure.h"

#include "runtime/Errors.h"
#include "runtime/ProcessHandleCount.h"
#include "runtime/TextEncoding.h"

#include <psapi.h>

namespace korvane::benchmarks
{

MemoryFigures ReadMemory(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS_EX counters{};
    // The extended structure begins like the plain one, so the cast below holds; the size tells
    // the system to fill PrivateUsage too.
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters))
        throw FailedCall(L"GetProcessMemoryInfo failed");
    MemoryFigures figures;
    figures.workingSet = counters.WorkingSetSize;
    figures.peakWorkingSet = counters.PeakWorkingSetSize;
    figures.privateBytes = counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
    figures.peakPrivateBytes = counters.PeakPagefileUsage;
    return figures;
}

std::size_t CountHandles(DWORD processId)
{
    // Callers then have BenchError to expect, and not the runtime's own error type.
    try
    {
        return runtime::CountProcessHandles(processId);
    }
    catch (const runtime::Error& e)
    {
        throw BenchError(runtime::ToUtf8(e.Message()));
    }
}

} // namespace korvane::benchmarks
