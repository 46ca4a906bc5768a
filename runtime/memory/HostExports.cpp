// The memory manager as the executable exports it to libraries, so that a library can hand back an
// answer in a block that the program itself releases. Every host of ours that calls libraries links
// this file, so that all of them offer the same two functions from the same code.

#include "runtime/memory/MemoryManager.h"

#include <cstdint>

extern "C" __declspec(dllexport) void* KorvaneAlloc(std::uint32_t size)
{
    return korvane::runtime::TryAllocate(size);
}

extern "C" __declspec(dllexport) int KorvaneFree(void* block)
{
    return korvane::runtime::TryRelease(block) ? 0 : 1;
}
