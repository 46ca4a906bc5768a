#include "runtime/errors/LibraryFaultText.h"

#include "runtime/errors/Errors.h"

#include <array>
#include <cwchar>
#include <iterator>

#include <windows.h>

namespace korvane::runtime
{
namespace
{

// The code the Microsoft C++ run time raises its C++ exceptions with ("msc" in its low bytes).
constexpr std::uint32_t MicrosoftCxxException = 0xE06D7363;

// The words are views of string literals, so FaultWords can return them without a copy or a
// lifetime to watch.
struct FaultKind
{
    std::uint32_t code;
    std::wstring_view words;
};

// Each text completes "The library mySampleLibrary.dll ...".
constexpr std::array faultKinds{
    FaultKind{EXCEPTION_ACCESS_VIOLATION, L"read or wrote memory it may not touch"},
    FaultKind{EXCEPTION_IN_PAGE_ERROR, L"read memory that the system could not bring in from its file"},
    FaultKind{EXCEPTION_DATATYPE_MISALIGNMENT, L"read or wrote data at an address not aligned for it"},
    FaultKind{EXCEPTION_ARRAY_BOUNDS_EXCEEDED, L"went past the end of an array"},
    FaultKind{EXCEPTION_INT_DIVIDE_BY_ZERO, L"divided by zero"},
    FaultKind{EXCEPTION_INT_OVERFLOW, L"divided a number whose result does not fit"},
    FaultKind{EXCEPTION_FLT_DIVIDE_BY_ZERO, L"divided by zero in floating point"},
    FaultKind{EXCEPTION_FLT_OVERFLOW, L"computed a floating-point number too large to hold"},
    FaultKind{EXCEPTION_FLT_UNDERFLOW, L"computed a floating-point number too small to hold"},
    FaultKind{EXCEPTION_FLT_INVALID_OPERATION, L"made an invalid floating-point operation"},
    FaultKind{EXCEPTION_FLT_INEXACT_RESULT, L"computed an inexact floating-point result it asked to be told of"},
    FaultKind{EXCEPTION_FLT_DENORMAL_OPERAND, L"computed with a denormal floating-point number"},
    FaultKind{EXCEPTION_FLT_STACK_CHECK, L"overflowed the processor's floating-point stack"},
    FaultKind{EXCEPTION_ILLEGAL_INSTRUCTION, L"ran an instruction the processor does not know"},
    FaultKind{EXCEPTION_PRIV_INSTRUCTION, L"ran an instruction that only the system may run"},
    FaultKind{EXCEPTION_STACK_OVERFLOW, L"used up its stack (a recursion without end, for example)"},
    FaultKind{EXCEPTION_BREAKPOINT, L"hit a breakpoint"},
    FaultKind{EXCEPTION_SINGLE_STEP, L"stopped after a single step, as for a debugger"},
    FaultKind{MicrosoftCxxException, L"raised a C++ exception of the Microsoft C++ run time"},
};

// Starts with a verb like the table's texts, because it too follows the library's name.
constexpr std::wstring_view UnknownFault = L"raised a structured exception the program does not know";

std::wstring AccessText(std::uintptr_t kind)
{
    switch (kind)
    {
    case 0:
        return L"read of";
    case 1:
        return L"write to";
    case 8:
        return L"execution at";
    default:
        return L"access to";
    }
}

std::wstring LibraryOpening(const std::wstring& library)
{
    return L"The library " + library + L" ";
}

// Brings the full stop of the sentence before it, so the words placed in front must end without
// one.
constexpr std::wstring_view GoesOn = L". Korvane has unloaded the library and goes on working.";

} // namespace

std::wstring AddressText(std::uintptr_t address)
{
    // Room for 16 digits and the terminator; 0x7FF8A1B21234 becomes "00007FF8A1B21234".
    wchar_t text[24];
    std::swprintf(text, std::size(text), L"%016llX", static_cast<unsigned long long>(address));
    return text;
}

std::wstring_view FaultWords(std::uint32_t code)
{
    for (const FaultKind& kind : faultKinds)
        if (kind.code == code)
            return kind.words;
    return UnknownFault;
}

std::wstring LibraryFaultMessage(const FaultRecord& record)
{
    wchar_t code[16];
    std::swprintf(code, std::size(code), L"%08X", static_cast<unsigned>(record.code));
    // For code 0xC0000094 and library a.dll this reads "The library a.dll divided by zero. Korvane
    // has unloaded the library and goes on working."
    std::wstring text = LibraryOpening(record.library) + std::wstring(FaultWords(record.code)) + std::wstring(GoesOn);
    text += L"\n\nDetails: exception " + std::wstring(code) + L" at address " + AddressText(record.address);
    text += record.moduleAtAddress.empty() ? L" (in no module)" : L" in " + record.moduleAtAddress;
    // Both values are optional and the clause needs the two together; without them the details end
    // after the module.
    if (record.accessKind && record.accessedAddress)
        text += L"; " + AccessText(*record.accessKind) + L" address " + AddressText(*record.accessedAddress);
    return text + L".";
}

std::wstring LibraryCxxExceptionMessage(const std::wstring& library, const std::wstring& text, bool standard)
{
    std::wstring what;
    // Tested first, so any `text` passed along with a nonstandard exception is ignored.
    if (!standard)
        what = L"raised a C++ exception that is no standard exception and carries no text";
    else if (text.empty())
        what = L"raised a C++ exception without a text";
    else
        what = L"raised the C++ exception \"" + text + L"\"";
    return LibraryOpening(library) + what + std::wstring(GoesOn);
}

std::wstring LibraryLateCallMessage(const LateCallRecord& record)
{
    wchar_t offset[24];
    std::swprintf(offset, std::size(offset), L"+0x%llX", static_cast<unsigned long long>(record.offset));
    return LibraryOpening(record.library) +
           L"left something behind that was called after Korvane had unloaded the library. Korvane stopped "
           L"the call and goes on working.\n\nDetails: call to address " +
           AddressText(record.address) + L" (" + record.library + offset + L") on thread " +
           std::to_wstring(record.thread) + L".";
}

std::wstring InvalidAnswerMessage(const InvalidAnswerRecord& record)
{
    using Kind = AddressInBlocks::Kind;
    std::wstring why;
    // The answer's own address is judged before the address 4 bytes below it, because a live block
    // starting there points to a missing header. Take a live block of 20 bytes at 0x1000: the
    // answer 0x1000 gets this reason, while 0x1008 is judged by 0x1004 and reported as inside the
    // block that starts at 0x1000.
    if (record.atAnswer.kind == Kind::LiveBlockStart)
        why = L"a live block of " + std::to_wstring(record.atAnswer.blockSize) +
              L" bytes starts at the answer itself: the 4-byte size header in front of the text is missing";
    else if (record.blockStart.kind == Kind::InsideLiveBlock)
        why = L"it lies inside a live block of " + std::to_wstring(record.blockStart.blockSize) +
              L" bytes that starts at " + AddressText(record.blockStart.blockStart);
    else if (record.blockStart.kind == Kind::Released)
        why = L"the block that started 4 bytes before it was already released";
    else
        why = L"the memory manager never handed out a block there (the library's static data, its stack or "
              L"another allocator's memory, for example)";
    // The fixed opening words come from InvalidPointer, so this report and the plain exception
    // begin alike.
    return std::wstring(InvalidPointer::InvalidPointerText) + L"\n\n" + LibraryOpening(record.library) +
           L"answered with an address that is not 4 bytes past the start of a live block of Korvane's memory "
           L"manager, so Korvane does not release it" +
           std::wstring(GoesOn) + L"\n\nDetails: answer at address " + AddressText(record.answer) + L"; " + why + L".";
}

} // namespace korvane::runtime
