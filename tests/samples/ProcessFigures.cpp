#include "tests/samples/ProcessFigures.h"

#include "runtime/HandleOwner.h"
#include "runtime/MemoryManager.h"
#include "runtime/ProcessHandleCount.h"

#include <vector>

#include <windows.h>

#include <tlhelp32.h>

namespace korvane::samples::tests
{
namespace
{

void AddHeapFigures(ProcessFigures& figures)
{
    const DWORD count = GetProcessHeaps(0, nullptr);
    std::vector<HANDLE> heaps(count + 8);
    heaps.resize(GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data()));
    for (const HANDLE heap : heaps)
    {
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
        address = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    }
}

std::size_t CountModules()
{
    const runtime::KernelHandleOwner snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId()));
    if (!snapshot)
        return 0;
    MODULEENTRY32W module{};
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
    figures.handles = runtime::CountProcessHandles(GetCurrentProcessId());
    figures.modules = CountModules();
    figures.liveAnswerBlocks = runtime::LiveBlockCount();
    return figures;
}

} // namespace korvane::samples::tests
