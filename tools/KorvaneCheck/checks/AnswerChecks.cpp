#include "tools/KorvaneCheck/checks/AnswerChecks.h"

#include "libcall/AnswerBlock.h"
#include "libcall/LibraryContract.h"
#include "runtime/errors/Errors.h"
#include "runtime/errors/LibraryFaultText.h"
#include "runtime/memory/MemoryManager.h"
#include "tools/KorvaneCheck/shared/ConsoleText.h"
#include "tools/KorvaneCheck/shared/CheckReport.h"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane::tools
{
namespace
{

// The header's size as the texts spell it: "4 bytes past", "the 4-byte header".
std::wstring HeaderBytes()
{
    return std::to_wstring(libcall::AnswerHeaderSize);
}

std::wstring Bytes(std::size_t count)
{
    return std::to_wstring(count) + (count == 1 ? L" byte" : L" bytes");
}

std::wstring Units(std::size_t count)
{
    return std::to_wstring(count) + (count == 1 ? L" code unit" : L" code units");
}

// What a pointer that Korvane refuses is, as far as the memory manager could tell without reading it.
std::wstring DescribeRefused(const runtime::InvalidAnswerRecord& answer)
{
    const std::wstring at = L"address " + runtime::AddressText(answer.answer);
    if (answer.atAnswer.kind == runtime::AddressInBlocks::Kind::LiveBlockStart)
        return at + L", the start of a live block: the " + HeaderBytes() +
               L"-byte size header in front of the text is missing";
    return at + L", which is not " + HeaderBytes() + L" bytes past the start of any live block";
}

void CheckHeader(const libcall::AnswerLayout& answer, CheckReport& report)
{
    const std::size_t size = answer.blockSize;
    const std::uint32_t header = answer.declaredSize.value_or(0);
    std::wstring found = std::to_wstring(header) + L" in a block of " + Bytes(size);
    if (header != size && header + libcall::AnswerHeaderSize == size)
        found += L" (the size must count the " + HeaderBytes() + L"-byte header too)";
    report.Check(CheckId::SizeHeader, header == size, found);
}

void CheckNul(const libcall::AnswerLayout& layout, const std::wstring& text, CheckReport& report)
{
    const std::size_t capacity = layout.capacity;
    const auto length = layout.textLength;
    if (!length)
    {
        report.Check(CheckId::NulInside, false,
                     L"none within the block's " + Units(capacity) +
                         L" (Korvane shows all of them, up to the block's "
                         L"end)");
        report.Note(L"answer: " + Quoted(text));
        return;
    }
    report.Check(CheckId::NulInside, true, L"a NUL after " + Units(*length) + L" of the block's " + Units(capacity));
    report.Note(L"answer: " + Units(*length) + L" " + Quoted(text));
}

} // namespace

void CheckAnswerTaken(const libcall::AnswerBlock& answer, CheckReport& report)
{
    const auto layout = answer.Layout();
    if (!layout)
    {
        report.Check(CheckId::AnswerBlock, true, L"null (Korvane shows an empty text)");
        return;
    }
    report.Check(CheckId::AnswerBlock, true,
                 HeaderBytes() + L" bytes past the start of a live block of " + Bytes(layout->blockSize));
    // A block without room for the header and one code unit can hold neither a size nor a NUL.
    if (layout->capacity == 0)
        report.Check(CheckId::SizeHeader, false,
                     L"a block of only " + Bytes(layout->blockSize) + L", without room for the size header and a NUL");
    else
    {
        CheckHeader(*layout, report);
        CheckNul(*layout, answer.Text(), report);
    }
}

void CheckAnswerRefused(const runtime::InvalidPointer& refused, CheckReport& report)
{
    // The line says why itself; of Korvane's report, its first line is what people search for.
    const std::wstring why = refused.Answer() ? DescribeRefused(*refused.Answer()) : std::wstring(L"no block");
    const bool atBlockStart =
        refused.Answer() && refused.Answer()->atAnswer.kind == runtime::AddressInBlocks::Kind::LiveBlockStart;
    report.Check(CheckId::AnswerBlock, false,
                 why + L" (Korvane shows \"" + std::wstring(runtime::InvalidPointer::InvalidPointerText) + L"\")" +
                     (atBlockStart
                          ? L""
                          : L": the answer must come from the host's memory manager, not from malloc, new, "
                            L"HeapAlloc or a static buffer (make it with KorvaneMakeAnswer or "
                            L"KorvaneAllocAnswer, or KorvaneAlloc with the size header, from korvane_plugin.h)"));
}

} // namespace korvane::tools
