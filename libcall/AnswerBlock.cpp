#include "libcall/AnswerBlock.h"

#include "libcall/LibraryContract.h"
#include "libcall/NulScan.h"
#include "runtime/errors/Errors.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/win32/ModuleName.h"

#include <cstring>
#include <utility>

namespace korvane::libcall
{

AnswerBlock AnswerBlock::TakeOver(const wchar_t* answer, TextFunction function)
{
    if (answer == nullptr)
        return AnswerBlock(nullptr, 0);
    // Address arithmetic on integers: the pointer may be anything, and nothing is read through it
    // until the memory manager has vouched for the block.
    void* const block = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(answer) - AnswerHeaderSize);
    const auto size = runtime::DetachBlock(block);
    if (!size)
        throw runtime::InvalidPointer(
            runtime::InvalidAnswerRecord{runtime::ModuleFileNameAt(reinterpret_cast<const void*>(function)),
                                         reinterpret_cast<std::uintptr_t>(answer), runtime::DescribeAddress(block),
                                         runtime::DescribeAddress(answer)});
    return AnswerBlock(block, *size);
}

AnswerBlock::AnswerBlock(AnswerBlock&& other) noexcept
    : block_(std::exchange(other.block_, nullptr)), size_(std::exchange(other.size_, 0))
{
}

void AnswerBlock::Release() noexcept
{
    if (block_ != nullptr)
        runtime::ReleaseDetached(std::exchange(block_, nullptr));
    size_ = 0;
}

std::size_t AnswerBlock::Capacity() const noexcept
{
    return block_ == nullptr || size_ <= AnswerHeaderSize ? 0 : (size_ - AnswerHeaderSize) / sizeof(wchar_t);
}

std::wstring_view AnswerBlock::Units() const noexcept
{
    const std::size_t capacity = Capacity();
    if (capacity == 0)
        return {};
    // The size the memory manager recorded bounds the scan, not the header the library wrote.
    const auto* const units = reinterpret_cast<const wchar_t*>(static_cast<const char*>(block_) + AnswerHeaderSize);
    return std::wstring_view(units, UnitsBeforeNul(units, capacity));
}

std::optional<AnswerLayout> AnswerBlock::Layout() const noexcept
{
    if (block_ == nullptr)
        return std::nullopt;
    AnswerLayout layout;
    layout.blockSize = size_;
    if (size_ >= AnswerHeaderSize)
    {
        std::uint32_t declared = 0;
        std::memcpy(&declared, block_, sizeof declared);
        layout.declaredSize = declared;
    }
    layout.capacity = Capacity();
    const std::size_t length = Units().size();
    if (length != layout.capacity) // else no NUL inside the block (or no room for one)
        layout.textLength = length;
    return layout;
}

} // namespace korvane::libcall
