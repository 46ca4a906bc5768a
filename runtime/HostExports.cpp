// The memory manager as the executable exports it to libraries, so that a library can hand back an
// answer in a block that the program itself releases. Every host of ours that calls libraries links
// this file, so that all of them offer the same two functions from the same code.

#include "MemoryManager.h"

#include <cstdint>

extern "C" __declspec(dllexport) void* KorvaneGetMem(std::uint32_t size)
{
    try
    {
        return rtl::GetMem(size);
    }
    catch (...)
    {
        return nullptr;
    }
}

extern "C" __declspec(dllexport) int KorvaneFreeMem(void* block)
{
    return rtl::TryFreeMem(block) ? 0 : 1;
}
