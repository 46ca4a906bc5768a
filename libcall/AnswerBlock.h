#pragma once
// The block in which "GetMyText" hands back its answer. From the moment the function returns, the
// block belongs to the program: it starts 4 bytes before the answer (an unsigned 32-bit size, header
// included) and came from the program's memory manager, which releases it.

#include <cstddef>
#include <string>

class AnswerBlock
{
  public:
    // Takes over the block of `answer` (null for no answer). Throws EInvalidPointer, without reading
    // anything, when `answer` is not 4 bytes past the start of one of the memory manager's live blocks.
    static AnswerBlock TakeOver(const wchar_t* answer);

    ~AnswerBlock();
    AnswerBlock(AnswerBlock&& other) noexcept;
    AnswerBlock& operator=(AnswerBlock&&) = delete;
    AnswerBlock(const AnswerBlock&) = delete;
    AnswerBlock& operator=(const AnswerBlock&) = delete;

    // The answer's code units up to its first NUL, or to the block's end when the block holds none.
    std::wstring Text() const;

  private:
    AnswerBlock(void* block, std::size_t size) noexcept : block_(block), size_(size) {}

    void* block_;
    std::size_t size_;
};
