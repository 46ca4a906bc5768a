#pragma once
// What a process holds in memory and modules, read from outside it or from itself.

#include <cstddef>

#include <windows.h>

namespace korvane::inspect
{

// The system's counters of a process.
struct MemoryFigures
{
    std::size_t workingSet = 0, peakWorkingSet = 0;
    // PrivateUsage where the system reports it; Wine 8 reports 0 there, and its PagefileUsage is the
    // process's resident private (anonymous) memory, so that stands in.
    std::size_t privateBytes = 0;
    std::size_t peakPrivateBytes = 0; // PeakPagefileUsage: under Wine 8 the current value, not a peak
};

// `process` needs PROCESS_QUERY_LIMITED_INFORMATION and PROCESS_VM_READ. Throws runtime::Error when
// the system cannot read them.
MemoryFigures ReadMemory(HANDLE process);

// This process's committed memory, region by region (VirtualQuery over the address space): finer than
// the counters, and the same on Windows and Wine.
struct AddressSpaceFigures
{
    std::size_t privateBytes = 0;      // committed private memory
    std::size_t addressSpaceBytes = 0; // private address space, reserved or committed
    std::size_t imageBytes = 0;        // committed memory of mapped executables and DLLs
};

AddressSpaceFigures ReadAddressSpace();

// What is in use in every heap of this process (HeapWalk).
struct HeapFigures
{
    std::size_t bytes = 0;
    std::size_t blocks = 0;
};

HeapFigures ReadHeaps();

// The modules loaded in the process `processId` (0 when they cannot be listed).
std::size_t CountModules(DWORD processId);

} // namespace korvane::inspect
