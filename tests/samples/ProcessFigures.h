#pragma once
// What this process holds at one moment: the figures that grow when a library leaves something of
// itself behind at every load and unload.

#include <cstddef>
#include <string>

namespace korvane::tests::samples
{

struct ProcessFigures
{
    std::size_t heapBytes = 0;        // bytes in use in every heap of the process (HeapWalk)
    std::size_t heapBlocks = 0;       // blocks in use in those heaps
    std::size_t privateBytes = 0;     // committed private memory (VirtualQuery over the address space)
    std::size_t imageBytes = 0;       // committed memory of mapped executables and DLLs
    std::size_t handles = 0;          // kernel handles the process holds
    std::size_t modules = 0;          // loaded modules
    std::size_t liveAnswerBlocks = 0; // blocks of Korvane's memory manager still live
};

ProcessFigures ReadProcessFigures();

} // namespace korvane::tests::samples
