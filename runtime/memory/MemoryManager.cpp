#include "runtime/memory/MemoryManager.h"

#include "runtime/errors/Errors.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <map>

#include <windows.h>

namespace korvane::runtime
{
namespace
{

// A private heap plus a table of its live blocks. The table is what makes a release checkable: a
// heap alone cannot tell a foreign pointer from its own without reading memory around it.
//
// Nothing is allocated or freed while the lock is held: a library calls in here from under the fault
// guard, and a fault inside (a heap the library corrupted, say) unwinds without running our
// destructors, so a lock held at that moment would never be released. The table's nodes are made
// before the lock is taken and destroyed after it is released.
class BlockHeap
{
  public:
    BlockHeap() : heap_(HeapCreate(0, 0, 0)) {}

    void* Allocate(std::size_t size) noexcept
    {
        if (heap_ == nullptr)
            return nullptr;
        void* const block = HeapAlloc(heap_, 0, size);
        if (block == nullptr)
            return nullptr;
        try
        {
            BlockTable staging;
            staging.emplace(Key(block), size);
            auto node = staging.extract(staging.begin());
            const Exclusive guard(lock_);
            blocks_.insert(std::move(node));
        }
        catch (...)
        {
            HeapFree(heap_, 0, block);
            return nullptr;
        }
        return block;
    }

    std::optional<std::size_t> Detach(const void* block) noexcept
    {
        BlockTable::node_type node;
        {
            const Exclusive guard(lock_);
            node = blocks_.extract(Key(block));
            if (!node.empty())
                released_.Add(Key(block));
        }
        if (node.empty())
            return std::nullopt;
        return node.mapped();
    }

    void Free(void* block) noexcept { HeapFree(heap_, 0, block); }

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

    AddressInBlocks Describe(const void* address) const noexcept
    {
        using Kind = AddressInBlocks::Kind;
        const std::uintptr_t key = Key(address);
        const Shared guard(lock_);
        auto after = blocks_.upper_bound(key);
        if (after != blocks_.begin())
        {
            const auto& [start, size] = *std::prev(after);
            if (start == key)
                return {Kind::LiveBlockStart, start, size};
            if (key - start < size)
                return {Kind::InsideLiveBlock, start, size};
        }
        return {released_.Holds(key) ? Kind::Released : Kind::Foreign, 0, 0};
    }

  private:
    using BlockTable = std::map<std::uintptr_t, std::size_t>;

    // The starts of the blocks released last, so that a report can tell a block released twice from
    // an address that never was a block. A fixed ring: it is written under the lock, where nothing
    // may be allocated.
    class RecentlyReleased
    {
      public:
        void Add(std::uintptr_t start) noexcept
        {
            starts_[next_] = start;
            next_ = (next_ + 1) % starts_.size();
        }
        bool Holds(std::uintptr_t start) const noexcept
        {
            return start != 0 && std::find(starts_.begin(), starts_.end(), start) != starts_.end();
        }

      private:
        std::array<std::uintptr_t, 256> starts_{};
        std::size_t next_ = 0;
    };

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
    BlockTable blocks_;
    RecentlyReleased released_;
};

// Holds a T that is never destroyed.
template <typename T> union NeverDestroyed {
    NeverDestroyed() : value() {}
    ~NeverDestroyed() {} // NOLINT(modernize-use-equals-default): defaulted, it would destroy nothing but be deleted
    T value;
};

// Never destroyed: libraries may still release blocks from their DLL_PROCESS_DETACH, which the system
// sends after the program's static objects are gone.
BlockHeap& Heap()
{
    static NeverDestroyed<BlockHeap> heap;
    return heap.value;
}

} // namespace

void* Allocate(std::size_t size)
{
    void* const block = Heap().Allocate(size);
    if (block == nullptr)
        throw OutOfMemory();
    return block;
}

void* TryAllocate(std::size_t size) noexcept
{
    return Heap().Allocate(size);
}

void Release(void* block)
{
    if (!TryRelease(block))
        throw InvalidPointer();
}

bool TryRelease(void* block) noexcept
{
    if (!Heap().Detach(block))
        return false;
    Heap().Free(block);
    return true;
}

std::optional<std::size_t> LiveBlockSize(const void* block) noexcept
{
    return Heap().SizeOf(block);
}

std::optional<std::size_t> DetachBlock(void* block) noexcept
{
    return Heap().Detach(block);
}

void ReleaseDetached(void* block) noexcept
{
    Heap().Free(block);
}

std::size_t LiveBlockCount() noexcept
{
    return Heap().Count();
}

AddressInBlocks DescribeAddress(const void* address) noexcept
{
    return Heap().Describe(address);
}

} // namespace korvane::runtime
