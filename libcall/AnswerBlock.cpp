#include "AnswerBlock.h"

#include "../runtime/Exceptions.h"
#include "../runtime/MemoryManager.h"

#include <cstdint>
#include <cwchar>
#include <utility>

namespace
{

constexpr std::size_t CountSize = sizeof(std::uint32_t);

} // namespace

AnswerBlock AnswerBlock::TakeOver(const wchar_t* answer)
{
    if (answer == nullptr)
        return AnswerBlock(nullptr, 0);
    // Address arithmetic on integers: the pointer may be anything, and nothing is read through it
    // until the memory manager has vouched for the block.
    const auto start = reinterpret_cast<std::uintptr_t>(answer) - CountSize;
    void* const block = reinterpret_cast<void*>(start);
    const auto size = rtl::LiveBlockSize(block);
    if (!size)
        throw rtl::EInvalidPointer();
    return AnswerBlock(block, *size);
}

AnswerBlock::AnswerBlock(AnswerBlock&& other) noexcept
    : block_(std::exchange(other.block_, nullptr)), size_(std::exchange(other.size_, 0))
{
}

AnswerBlock::~AnswerBlock()
{
    if (block_ != nullptr)
        rtl::TryFreeMem(block_);
}

std::wstring AnswerBlock::Text() const
{
    if (block_ == nullptr || size_ <= CountSize)
        return {};
    // The size the memory manager recorded bounds the scan, not the header the library wrote.
    const auto* const units = reinterpret_cast<const wchar_t*>(static_cast<const char*>(block_) + CountSize);
    const std::size_t capacity = (size_ - CountSize) / sizeof(wchar_t);
    const wchar_t* const nul = std::wmemchr(units, L'\0', capacity);
    return std::wstring(units, nul != nullptr ? nul : units + capacity);
}
