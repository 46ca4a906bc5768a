#include "benchmarks/KorvaneBench/ProcessFigures.h"

#include "benchmarks/KorvaneBench/Measure.h"

#include "runtime/SystemFunction.h"

#include <psapi.h>

#include <vector>

namespace korvane::benchmarks
{
namespace
{

// The layout of SystemExtendedHandleInformation, which the SDK headers do not declare.
constexpr ULONG SystemExtendedHandleInformation = 64;
constexpr LONG StatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);

struct HandleEntry
{
    void* object;
    ULONG_PTR processId;
    ULONG_PTR handleValue;
    ULONG grantedAccess;
    USHORT creatorBackTraceIndex;
    USHORT objectTypeIndex;
    ULONG handleAttributes;
    ULONG reserved;
};

struct HandleTable
{
    ULONG_PTR count;
    ULONG_PTR reserved;
    HandleEntry entries[1];
};

using QuerySystemInformation = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);

} // namespace

MemoryFigures ReadMemory(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS_EX counters{};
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
    static const auto query = runtime::SystemFunction<QuerySystemInformation>(L"ntdll.dll", "NtQuerySystemInformation");
    if (query == nullptr)
        throw BenchError("ntdll has no NtQuerySystemInformation");
    // ULONG_PTR elements keep the table aligned for its pointer-sized fields.
    std::vector<ULONG_PTR> buffer(1 << 16);
    for (;;)
    {
        ULONG needed = 0;
        const ULONG bytes = static_cast<ULONG>(buffer.size() * sizeof(ULONG_PTR));
        const LONG status = query(SystemExtendedHandleInformation, buffer.data(), bytes, &needed);
        if (status == StatusInfoLengthMismatch)
        {
            buffer.resize(std::max<std::size_t>(buffer.size() * 2, needed / sizeof(ULONG_PTR) + 1024));
            continue;
        }
        if (status < 0)
            throw BenchError("the system's handle table cannot be read (status " + std::to_string(status) + ")");
        break;
    }
    const auto* const table = reinterpret_cast<const HandleTable*>(buffer.data());
    std::size_t count = 0;
    for (ULONG_PTR i = 0; i < table->count; ++i)
        if (table->entries[i].processId == processId)
            ++count;
    return count;
}

} // namespace korvane::benchmarks
