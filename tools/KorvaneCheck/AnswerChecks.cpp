/*
 * Judges the pointer that GetMyText returned as an answer made of a size header, the text and a
 * NUL. CheckAnswer steps back over the header to the block's start, asks the memory manager for
 * that block's size and, if the block is live, lets CheckHeader and CheckNul read it before it is
 * released. The findings go to the Report. A null or refused pointer ends the check early, with
 * nothing read and nothing released.
 */
#include "tools/KorvaneCheck/AnswerChecks.h"

#include "runtime/LibraryFaultText.h"
#include "runtime/MemoryManager.h"
#include "tools/KorvaneCheck/ConsoleText.h"
#include "tools/KorvaneCheck/Report.h"

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>

namespace korvane::tools
{
namespace
{

constexpr std::size_t HeaderSize = sizeof(std::uint32_t);

std::wstring Bytes(std::size_t count)
{
    return std::to_wstring(count) + (count == 1 ? L" byte" : L" bytes");
}

std::wstring Units(std::size_t count)
{
    return std::to_wstring(count) + (count == 1 ? L" code unit" : L" code units");
}

// What a pointer that Korvane refuses is, as far as the memory manager can tell without reading it.
std::wstring DescribeRefused(const void* answer)
{
    const std::wstring at = L"address " + runtime::AddressText(reinterpret_cast<std::uintptr_t>(answer));
    if (runtime::LiveBlockSize(answer))
        return at + L", the start of a live block: the 4-byte size header in front of the text is missing";
    return at + L", which is not 4 bytes past the start of any live block";
}

// Compares the stored size with the size the memory manager knows. For the text "AB" the block
// takes 4 + 2 * 2 + 2 = 10 bytes and the header must say 10; a header of 6 left out its own 4
// bytes and gets the extra hint.
void CheckHeader(const void* block, std::size_t size, Report& report)
{
    std::uint32_t header = 0;
    std::memcpy(&header, block, HeaderSize);
    std::wstring found = std::to_wstring(header);
    if (header != size)
    {
        found += L" in a block of " + Bytes(size);
        if (header + HeaderSize == size)
            found += L" (the size must count the 4-byte header too)";
    }
    report.Check(header == size, L"size header",
                 L"the uint32 in front of the text to be the block's size, " + std::to_wstring(size), found);
}

// Needs a size of at least HeaderSize, because the subtraction below is unsigned; CheckAnswer
// calls it only from 6 bytes up.
void CheckNul(const void* block, std::size_t size, Report& report)
{
    const auto* const units = reinterpret_cast<const wchar_t*>(static_cast<const char*>(block) + HeaderSize);
    // Whole code units only: 10 bytes give (10 - 4) / 2 = 3, and so do 11. The search must not go
    // past this count, or it would read beyond the block.
    const std::size_t capacity = (size - HeaderSize) / sizeof(wchar_t);
    const wchar_t* const nul = std::wmemchr(units, L'\0', capacity);
    const std::wstring expected = L"a NUL within the block's " + Units(capacity);
    if (nul == nullptr)
    {
        report.Check(false, L"NUL inside", expected,
                     L"none (Korvane shows all " + Units(capacity) + L" up to the block's end)");
        report.Note(L"answer: " + Quoted(std::wstring_view(units, capacity)));
        return;
    }
    const auto length = static_cast<std::size_t>(nul - units);
    report.Check(true, L"NUL inside", expected, L"a NUL after " + Units(length));
    report.Note(L"answer: " + Units(length) + L" " + Quoted(std::wstring_view(units, length)));
}

} // namespace

void CheckAnswer(const void* answer, Report& report)
{
    const std::wstring expected = L"null, or 4 bytes past the start of a live block of the host's memory manager";
    if (answer == nullptr)
    {
        report.Check(true, L"answer block", expected, L"null (Korvane shows an empty text)");
        return;
    }
    // Integer arithmetic: the pointer may be anything until the memory manager knows its block.
    void* const block = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(answer) - HeaderSize);
    const auto size = runtime::LiveBlockSize(block);
    if (!size)
    {
        report.Check(false, L"answer block", expected,
                     DescribeRefused(answer) + L" (Korvane shows \"Invalid pointer operation\")");
        return;
    }
    report.Check(true, L"answer block", expected, L"4 bytes past the start of a live block of " + Bytes(*size));
    // Below 4 + 2 = 6 bytes neither check may read the block.
    if (*size < HeaderSize + sizeof(wchar_t))
        report.Check(false, L"size header", L"room for the size header and a NUL", L"a block of only " + Bytes(*size));
    else
    {
        CheckHeader(block, *size, report);
        CheckNul(block, *size, report);
    }
    // Comes last because the checks above read the block. It also runs for a block that failed
    // them.
    runtime::Release(block);
}

} // namespace korvane::tools
