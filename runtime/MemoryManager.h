#pragma once
// The program's own memory manager. Libraries take blocks from it (see HostExports.cpp) and the
// program releases them, so it must know every block it handed out: releasing anything else is
// refused without touching memory.

#include <cstddef>
#include <optional>

namespace rtl
{

// A block of `size` bytes; throws EOutOfMemory when none can be had.
void* GetMem(std::size_t size);

// Releases a live block; throws EInvalidPointer for any other address (foreign, inside a block,
// already released), and then nothing is touched.
void FreeMem(void* block);

// The same as FreeMem, reporting a refusal as false instead of an exception.
bool TryFreeMem(void* block) noexcept;

// The size of the live block that starts at `block`, or nothing when no live block starts there.
std::optional<std::size_t> LiveBlockSize(const void* block) noexcept;

// How many blocks are live now.
std::size_t LiveBlockCount() noexcept;

} // namespace rtl
