/*
 * Hands out blocks from a private Windows heap and records the address and size of each live one.
 * The public functions share one BlockHeap, built at first use. A release looks in the table
 * before it goes to the heap, so an unknown address is refused by the lookup alone. The lock
 * guards the table; the heap calls run outside it.
 */
#include "MemoryManager.h"

#include "Exceptions.h"

#include <cstdint>
#include <unordered_map>

#include <windows.h>

namespace rtl
{
namespace
{

// A private heap plus a table of its live blocks. The table is what makes a release checkable: a
// heap alone cannot tell a foreign pointer from its own without reading memory around it.
class BlockHeap
{
  public:
    // No flags leaves the heap's own serialization on, which Allocate and Release rely on, and a
    // maximum of 0 lets the heap grow.
    BlockHeap() : heap_(HeapCreate(0, 0, 0))
    {
        if (heap_ == nullptr)
            throw EOutOfMemory();
    }
    ~BlockHeap() { HeapDestroy(heap_); }
    BlockHeap(const BlockHeap&) = delete;
    BlockHeap& operator=(const BlockHeap&) = delete;

    void* Allocate(std::size_t size) noexcept
    {
        void* const block = HeapAlloc(heap_, 0, size);
        if (block == nullptr)
            return nullptr;
        // Recording the block can itself run out of memory. The block then goes back, since
        // Release would refuse an address missing from the table.
        try
        {
            const Exclusive guard(lock_);
            blocks_.emplace(Key(block), size);
        }
        catch (...)
        {
            HeapFree(heap_, 0, block);
            return nullptr;
        }
        return block;
    }

    bool Release(void* block) noexcept
    {
        {
            const Exclusive guard(lock_);
            // The entry goes before the memory does: after HeapFree another thread could be given
            // the same address, and its emplace would find the stale entry and change nothing.
            if (blocks_.erase(Key(block)) == 0)
                return false;
        }
        HeapFree(heap_, 0, block);
        return true;
    }

    std::optional<std::size_t> SizeOf(const void* block) const noexcept
    {
        const Shared guard(lock_);
        const auto found = blocks_.find(Key(block));
        if (found == blocks_.end())
            return std::nullopt;
        return found->second;
    }

    std::size_t Count() const noexcept
    {
        const Shared guard(lock_);
        return blocks_.size();
    }

  private:
    static std::uintptr_t Key(const void* block) noexcept { return reinterpret_cast<std::uintptr_t>(block); }

    struct Exclusive
    {
        explicit Exclusive(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
        ~Exclusive() { ReleaseSRWLockExclusive(&lock_); }
        SRWLOCK& lock_;
    };
    struct Shared
    {
        explicit Shared(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockShared(&lock_); }
        ~Shared() { ReleaseSRWLockShared(&lock_); }
        SRWLOCK& lock_;
    };

    HANDLE heap_;
    mutable SRWLOCK lock_ = SRWLOCK_INIT;
    std::unordered_map<std::uintptr_t, std::size_t> blocks_;
};

BlockHeap& Heap()
{
    static BlockHeap heap;
    return heap;
}

} // namespace

void* GetMem(std::size_t size)
{
    void* const block = Heap().Allocate(size);
    if (block == nullptr)
        throw EOutOfMemory();
    return block;
}

void FreeMem(void* block)
{
    if (!TryFreeMem(block))
        throw EInvalidPointer();
}

bool TryFreeMem(void* block) noexcept
{
    return Heap().Release(block);
}

std::optional<std::size_t> LiveBlockSize(const void* block) noexcept
{
    return Heap().SizeOf(block);
}

std::size_t LiveBlockCount() noexcept
{
    return Heap().Count();
}

} // namespace rtl
