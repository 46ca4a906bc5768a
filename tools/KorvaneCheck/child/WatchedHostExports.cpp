// The memory manager as the checker exports it to the library it checks: Korvane's own functions
// (runtime/memory/MemoryManager.h), as Korvane.exe exports them, with a watch on what the library does with
// them (ReleaseWatch.h), and allocations that fail on purpose in one round (FailingAllocations.h).

#include "runtime/memory/MemoryManager.h"
#include "tools/KorvaneCheck/checks/FailingAllocations.h"
#include "tools/KorvaneCheck/checks/ReleaseWatch.h"

#include <cstdint>
#include <string>

namespace
{

// What an address is to the memory manager, in words, before a release changes it.
std::wstring Describe(const void* block)
{
    using Kind = korvane::runtime::AddressInBlocks::Kind;
    const auto found = korvane::runtime::DescribeAddress(block);
    switch (found.kind)
    {
    case Kind::LiveBlockStart:
        return L"a live block of " + std::to_wstring(found.blockSize) + L" bytes";
    case Kind::InsideLiveBlock:
        return L"an address " + std::to_wstring(reinterpret_cast<std::uintptr_t>(block) - found.blockStart) +
               L" bytes inside a live block";
    case Kind::Released:
        return L"a block released before";
    default:
        return L"an address that is no block of the host's memory manager";
    }
}

} // namespace

extern "C" __declspec(dllexport) void* KorvaneAlloc(std::uint32_t size)
{
    if (korvane::tools::FailingAllocations::NextFails())
        return nullptr;
    void* const block = korvane::runtime::TryAllocate(size);
    korvane::tools::ReleaseWatch::Allocated(block);
    return block;
}

extern "C" __declspec(dllexport) int KorvaneFree(void* block)
{
    std::wstring what;
    try
    {
        what = Describe(block);
    }
    catch (...)
    {
    }
    const bool released = korvane::runtime::TryRelease(block);
    korvane::tools::ReleaseWatch::Releasing(block, !released, what);
    return released ? 0 : 1;
}
