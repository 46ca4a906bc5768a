/*
 * Reads what the current process holds at one moment: busy heap blocks, committed memory, open
 * handles, loaded modules and live answer blocks. ReadProcessFigures fills one ProcessFigures, the
 * heap and memory helpers adding to its sums and the two counting helpers returning numbers.
 * Nothing is kept between calls, so growth shows only when two readings are compared. A handle or
 * module count that cannot be obtained comes back as 0, not as an error.
 */
#include "samples/tests/ProcessFigures.h"

#include "runtime/HandleOwner.h"
#include "runtime/MemoryManager.h"
#include "runtime/SystemFunction.h"

#include <algorithm>
#include <vector>

#include <windows.h>

#include <tlhelp32.h>

namespace korvane::samples::tests
{
namespace
{

// SystemExtendedHandleInformation, which the SDK headers do not declare. GetProcessHandleCount
// reports 0 under Wine 8; the system's handle table is right there and on Windows.
constexpr ULONG SystemExtendedHandleInformation = 64;
constexpr LONG StatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);

// The system writes entries in this layout, so the order and widths of the fields must stay even
// where a field is not read here.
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

// The one-element array marks where the entries begin; count says how many really follow in the
// buffer.
struct HandleTable
{
    ULONG_PTR count;
    ULONG_PTR reserved;
    HandleEntry entries[1];
};

using QuerySystemInformation = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);

std::size_t CountHandles()
{
    const auto query = runtime::SystemFunction<QuerySystemInformation>(L"ntdll.dll", "NtQuerySystemInformation");
    if (query == nullptr)
        return 0;
    // ULONG_PTR elements keep the table aligned for its pointer-sized fields.
    std::vector<ULONG_PTR> buffer(1 << 16);
    for (;;)
    {
        ULONG needed = 0;
        const auto bytes = static_cast<ULONG>(buffer.size() * sizeof(ULONG_PTR));
        const LONG status = query(SystemExtendedHandleInformation, buffer.data(), bytes, &needed);
        if (status == StatusInfoLengthMismatch)
        {
            // At least doubling guarantees progress even if needed stays 0. The extra 1024
            // elements leave room for handles opened before the next query. With 65536 elements
            // and needed at 1600000 bytes, 8-byte elements give max(131072, 201024) = 201024.
            buffer.resize(std::max<std::size_t>(buffer.size() * 2, needed / sizeof(ULONG_PTR) + 1024));
            continue;
        }
        if (status < 0)
            return 0;
        break;
    }
    const auto* const table = reinterpret_cast<const HandleTable*>(buffer.data());
    const ULONG_PTR self = GetCurrentProcessId();
    // The table covers the whole system, so only entries with this process's id count.
    return static_cast<std::size_t>(
        std::count_if(table->entries, table->entries + table->count,
                      [self](const HandleEntry& entry) { return entry.processId == self; }));
}

void AddHeapFigures(ProcessFigures& figures)
{
    const DWORD count = GetProcessHeaps(0, nullptr);
    // Eight spare slots allow for heaps created between the two calls; the second call's result
    // then trims the list.
    std::vector<HANDLE> heaps(count + 8);
    heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    for (const HANDLE heap : heaps)
    {
        // The lock keeps other threads from changing the heap during the walk, so nothing in the
        // loop may skip HeapUnlock.
        if (!HeapLock(heap))
            continue;
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heap, &entry))
        {
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0)
            {
                figures.heapBytes += entry.cbData;
                ++figures.heapBlocks;
            }
        }
        HeapUnlock(heap);
    }
}

void AddMemoryFigures(ProcessFigures& figures)
{
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    auto* address = static_cast<const char*>(system.lpMinimumApplicationAddress);
    MEMORY_BASIC_INFORMATION region{};
    while (address < system.lpMaximumApplicationAddress && VirtualQuery(address, &region, sizeof region) != 0)
    {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            figures.privateBytes += region.RegionSize;
        if (region.State == MEM_COMMIT && region.Type == MEM_IMAGE)
            figures.imageBytes += region.RegionSize;
        // Stepping from the region's base to its end visits each region once, free ones included.
        address = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    }
}

std::size_t CountModules()
{
    const runtime::KernelHandleOwner snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId()));
    if (!snapshot)
        return 0;
    MODULEENTRY32W module{};
    // Module32FirstW fails unless dwSize is set beforehand.
    module.dwSize = sizeof module;
    std::size_t count = 0;
    for (BOOL more = Module32FirstW(snapshot.Get(), &module); more; more = Module32NextW(snapshot.Get(), &module))
        ++count;
    return count;
}

} // namespace

ProcessFigures ReadProcessFigures()
{
    ProcessFigures figures;
    AddHeapFigures(figures);
    AddMemoryFigures(figures);
    figures.handles = CountHandles();
    figures.modules = CountModules();
    figures.liveAnswerBlocks = runtime::LiveBlockCount();
    return figures;
}

} // namespace korvane::samples::tests
