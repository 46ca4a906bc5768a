#include "inspect/ProcessMemory.h"

#include "runtime/errors/Errors.h"
#include "runtime/win32/HandleOwner.h"
#include "runtime/win32/SystemError.h"

#include <vector>

#include <psapi.h>
#include <tlhelp32.h>

namespace korvane::inspect
{

MemoryFigures ReadMemory(HANDLE process)
{
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    // The cast is needed because the function is declared for the shorter structure; the size
    // passed tells it that PrivateUsage is there to fill.
    if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters), sizeof counters))
        throw runtime::Error(runtime::FailedCallText(L"GetProcessMemoryInfo failed"));
    MemoryFigures figures;
    figures.workingSet = counters.WorkingSetSize;
    figures.peakWorkingSet = counters.PeakWorkingSetSize;
    figures.privateBytes = counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.PagefileUsage;
    figures.peakPrivateBytes = counters.PeakPagefileUsage;
    return figures;
}

AddressSpaceFigures ReadAddressSpace()
{
    AddressSpaceFigures figures;
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    auto* address = static_cast<const char*>(system.lpMinimumApplicationAddress);
    MEMORY_BASIC_INFORMATION region{};
    while (address < system.lpMaximumApplicationAddress && VirtualQuery(address, &region, sizeof region) != 0)
    {
        if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE)
            figures.privateBytes += region.RegionSize;
        if (region.State != MEM_FREE && region.Type == MEM_PRIVATE)
            figures.addressSpaceBytes += region.RegionSize;
        if (region.State == MEM_COMMIT && region.Type == MEM_IMAGE)
            figures.imageBytes += region.RegionSize;
        address = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    }
    return figures;
}

HeapFigures ReadHeaps()
{
    HeapFigures figures;
    const DWORD count = GetProcessHeaps(0, nullptr);
    // Room for heaps made between the two calls.
    std::vector<HANDLE> heaps(count + 8);
    heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    for (const HANDLE heap : heaps)
    {
        // The lock keeps other threads from changing the heap during the walk. A heap that cannot
        // be locked is left out of the figures.
        if (!HeapLock(heap))
            continue;
        // HeapWalk starts at the beginning only from a zeroed entry and keeps its place in it, so
        // each heap needs a new one.
        PROCESS_HEAP_ENTRY entry{};
        while (HeapWalk(heap, &entry))
        {
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0)
            {
                figures.bytes += entry.cbData;
                ++figures.blocks;
            }
        }
        HeapUnlock(heap);
    }
    return figures;
}

std::size_t CountModules(DWORD processId)
{
    const runtime::KernelHandleOwner snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId));
    if (!snapshot)
        return 0;
    MODULEENTRY32W module{};
    // Module32FirstW fails unless the size is set beforehand.
    module.dwSize = sizeof module;
    std::size_t count = 0;
    for (BOOL more = Module32FirstW(snapshot.Get(), &module); more; more = Module32NextW(snapshot.Get(), &module))
        ++count;
    return count;
}

} // namespace korvane::inspect
