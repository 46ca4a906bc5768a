#pragma once
// The program's own memory manager. Libraries take blocks from it (see HostExports.cpp) and the
// program releases them, so it must know every block it handed out: releasing anything else is
// refused without touching memory.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace korvane::runtime
{

// A block of `size` bytes; throws OutOfMemory when none can be had.
void* Allocate(std::size_t size);

// The same as Allocate, reporting a failure as null instead of an exception.
void* TryAllocate(std::size_t size) noexcept;

// Releases a live block; throws InvalidPointer for any other address (foreign, inside a block,
// already released), and then nothing is touched.
void Release(void* block);

// The same as Release, reporting a refusal as false instead of an exception.
bool TryRelease(void* block) noexcept;

// The size of the live block that starts at `block`, or nothing when no live block starts there.
std::optional<std::size_t> LiveBlockSize(const void* block) noexcept;

// Takes the live block that starts at `block` out of the table in one step and returns its size; from
// then on no one else can release it, and the caller gives it back with ReleaseDetached. Nothing when
// no live block starts there.
std::optional<std::size_t> DetachBlock(void* block) noexcept;

// Gives back a block that DetachBlock took out.
void ReleaseDetached(void* block) noexcept;

// How many blocks are live now.
std::size_t LiveBlockCount() noexcept;

// What an address is to the memory manager, for a report on one it refused.
struct AddressInBlocks
{
    enum class Kind
    {
        LiveBlockStart,  // a live block starts there
        InsideLiveBlock, // it lies inside a live block, past its start
        Released,        // a block started there and was released (one of the last ones released)
        Foreign,         // no block of the memory manager's that it knows of
    };
    Kind kind = Kind::Foreign;
    std::uintptr_t blockStart = 0; // the live block it lies in or starts, for those kinds
    std::size_t blockSize = 0;
};
AddressInBlocks DescribeAddress(const void* address) noexcept;

} // namespace korvane::runtime
