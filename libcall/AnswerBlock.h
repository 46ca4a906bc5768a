#pragma once
// The block in which "GetMyText" hands back its answer. From the moment the function returns, the
// block belongs to the program: it starts 4 bytes before the answer (an unsigned 32-bit size, header
// included) and came from the program's memory manager, which releases it.

#include "libcall/LibraryContract.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::libcall
{

// An answer's block as it lies in memory.
struct AnswerLayout
{
    std::size_t blockSize = 0;                 // as the memory manager recorded it
    std::optional<std::uint32_t> declaredSize; // as the library wrote it into the header; nothing when
                                               // the block is too small to hold one
    std::size_t capacity = 0;                  // how many code units fit behind the header
    std::optional<std::size_t> textLength;     // the units before the first NUL; nothing without one
};

class AnswerBlock
{
  public:
    // Takes over the block of `answer` (null for no answer) in one step: from then on no one else can
    // release it. Throws InvalidPointer, without reading anything, when `answer` is not 4 bytes past
    // the start of one of the memory manager's live blocks; the report names the library that holds
    // `function`, the function that answered, so call this while the library is loaded.
    static AnswerBlock TakeOver(const wchar_t* answer, TextFunction function);

    ~AnswerBlock() { Release(); }
    AnswerBlock(AnswerBlock&& other) noexcept;
    AnswerBlock& operator=(AnswerBlock&&) = delete;
    AnswerBlock(const AnswerBlock&) = delete;
    AnswerBlock& operator=(const AnswerBlock&) = delete;

    // The answer's code units up to its first NUL, or to the block's end when the block holds none.
    std::wstring Text() const { return std::wstring(Units()); }

    // Gives the block back to the memory manager now; nothing is read from it afterwards.
    void Release() noexcept;

    // What the checker reports on: the block as the memory manager and the library laid it out; nothing
    // for a null answer.
    std::optional<AnswerLayout> Layout() const noexcept;

  private:
    AnswerBlock(void* block, std::size_t size) noexcept : block_(block), size_(size) {}
    std::size_t Capacity() const noexcept;
    std::wstring_view Units() const noexcept;

    void* block_;
    std::size_t size_;
};

} // namespace korvane::libcall
