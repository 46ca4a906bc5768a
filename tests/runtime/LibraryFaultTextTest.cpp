// The words in which a broken library is reported: every kind the program names, and the one it
// does not know, in the one table the reports come from.
#include "runtime/errors/Errors.h"
#include "runtime/errors/LibraryFaultText.h"
#include "runtime/win32/TextEncoding.h"

#include <gtest/gtest.h>

#include <string>

#include <windows.h>

namespace korvane::tests
{
namespace
{

// One fault and the complete message it has to produce, character for character.
struct FaultTextCase
{
    const char* what;
    runtime::FaultRecord record;
    std::wstring message;
};

// By default the fault lies in the library itself. The rows for raised exceptions name
// kernelbase.dll instead, because RaiseException, which is in that module, is where such an
// exception gets its address.
runtime::FaultRecord Record(std::uint32_t code, std::wstring moduleAtAddress = L"mySampleLibrary.dll")
{
    runtime::FaultRecord record;
    record.library = L"mySampleLibrary.dll";
    record.code = code;
    record.address = 0x00007FF8A1B21234;
    record.moduleAtAddress = std::move(moduleAtAddress);
    return record;
}

// The kind is the first parameter that Windows gives with an access violation: 0 for a read, 1 for
// a write and 8 for an execution. The address 0x10 has to appear in the text padded to 16 digits,
// 0000000000000010.
runtime::FaultRecord AccessRecord(std::uintptr_t kind)
{
    runtime::FaultRecord record = Record(EXCEPTION_ACCESS_VIOLATION);
    record.accessKind = kind;
    record.accessedAddress = 0x10;
    return record;
}

// These strings have to stay above faultTextCases: objects at namespace scope in one file are
// initialised from top to bottom, and the table's initialisers already read them through Expected.
const std::wstring opening = L"The library mySampleLibrary.dll ";
const std::wstring goesOn = L". Korvane has unloaded the library and goes on working.\n\nDetails: exception ";
const std::wstring at = L" at address 00007FF8A1B21234 in ";

// Puts a message together from the fixed parts. Expected(L"divided by zero", L"C0000094") gives
// "The library mySampleLibrary.dll divided by zero. Korvane has unloaded the library and goes on
// working.", an empty line, and "Details: exception C0000094 at address 00007FF8A1B21234 in
// mySampleLibrary.dll." `rest` follows the module name and has to bring the final full stop
// itself.
std::wstring Expected(const std::wstring& words, const wchar_t* code, const std::wstring& rest = L".",
                      const std::wstring& module = L"mySampleLibrary.dll")
{
    return opening + words + goesOn + code + at + module + rest;
}

// The last row is written out by hand because an empty module name changes the form of the
// sentence: "(in no module)" takes the place of "in" and a name, which Expected cannot build. It
// also sets no access kind, and its text says nothing of a read or write.
const FaultTextCase faultTextCases[] = {
    {"access violation, read", AccessRecord(0),
     Expected(L"read or wrote memory it may not touch", L"C0000005", L"; read of address 0000000000000010.")},
    {"access violation, write", AccessRecord(1),
     Expected(L"read or wrote memory it may not touch", L"C0000005", L"; write to address 0000000000000010.")},
    {"access violation, execution", AccessRecord(8),
     Expected(L"read or wrote memory it may not touch", L"C0000005", L"; execution at address 0000000000000010.")},
    {"division by zero", Record(EXCEPTION_INT_DIVIDE_BY_ZERO), Expected(L"divided by zero", L"C0000094")},
    {"breakpoint", Record(EXCEPTION_BREAKPOINT), Expected(L"hit a breakpoint", L"80000003")},
    {"illegal instruction", Record(EXCEPTION_ILLEGAL_INSTRUCTION),
     Expected(L"ran an instruction the processor does not know", L"C000001D")},
    {"stack overflow", Record(EXCEPTION_STACK_OVERFLOW),
     Expected(L"used up its stack (a recursion without end, for example)", L"C00000FD")},
    {"floating-point division by zero", Record(EXCEPTION_FLT_DIVIDE_BY_ZERO),
     Expected(L"divided by zero in floating point", L"C000008E")},
    {"Microsoft C++ exception", Record(0xE06D7363, L"kernelbase.dll"),
     Expected(L"raised a C++ exception of the Microsoft C++ run time", L"E06D7363", L".", L"kernelbase.dll")},
    {"unknown structured exception", Record(0xE0000001, L"kernelbase.dll"),
     Expected(L"raised a structured exception the program does not know", L"E0000001", L".", L"kernelbase.dll")},
    {"address in no module", Record(EXCEPTION_ACCESS_VIOLATION, L""),
     opening + L"read or wrote memory it may not touch" + goesOn +
         L"C0000005 at address 00007FF8A1B21234 (in no module)."},
};

TEST(LibraryFaultText, EachKindOfFaultInPlainWordsThenTheDetail)
{
    for (const FaultTextCase& c : faultTextCases)
    {
        SCOPED_TRACE(c.what);
        const runtime::LibraryFault fault(c.record);
        // Compared as wide text; the UTF-8 copy only makes a failure readable in the test output.
        EXPECT_EQ(fault.Message(), c.message) << runtime::ToUtf8(fault.Message());
    }
    // These messages have no "Details" part, as no code or address is handed over. The last
    // argument tells two cases with an empty text apart: true is an exception whose text is empty,
    // false one that is not a standard exception and so has no text to give.
    EXPECT_EQ(runtime::LibraryCxxException(L"mySampleLibrary.dll", L"boom", true).Message(),
              opening + L"raised the C++ exception \"boom\". Korvane has unloaded the library and goes on working.");
    EXPECT_EQ(runtime::LibraryCxxException(L"mySampleLibrary.dll", L"", true).Message(),
              opening +
                  L"raised a C++ exception without a text. Korvane has unloaded the library and goes on working.");
    EXPECT_EQ(runtime::LibraryCxxException(L"mySampleLibrary.dll", L"", false).Message(),
              opening + L"raised a C++ exception that is no standard exception and carries no text. Korvane has "
                        L"unloaded the library and goes on working.");
}

// The answer is fixed at 0xA01004, so the block it should belong to would start 4 bytes earlier,
// at 0xA01000. `blockStart` says what the memory manager knows of that earlier address and
// `atAnswer` what it knows of the answer itself; most rows leave the second at its default.
runtime::InvalidAnswerRecord Refused(runtime::AddressInBlocks blockStart, runtime::AddressInBlocks atAnswer = {})
{
    return {L"mySampleLibrary.dll", 0x0000000000A01004, blockStart, atAnswer};
}

TEST(LibraryFaultText, RefusedAnswerBeginsAsTheMemoryManagersRefusalThenSaysWhy)
{
    using Kind = runtime::AddressInBlocks::Kind;
    // The part common to all refusals. It opens with the same words as an InvalidPointer without a
    // record, so the cases below differ only in the reason at the end.
    const std::wstring start = L"Invalid pointer operation\n\nThe library mySampleLibrary.dll answered with an address "
                               L"that is not 4 bytes past the start of a live block of Korvane's memory manager, so "
                               L"Korvane does not release it. Korvane has unloaded the library and goes on working.\n\n"
                               L"Details: answer at address 0000000000A01004; ";
    // In the first row a live block starts at 0xA01004 itself, so the answer points at the start
    // of a block and not 4 bytes past it. In the second the block starts at 0xA01000 - 8 =
    // 0xA00FF8 and is 32 bytes long, so it reaches to just before 0xA01018 and the expected start
    // lies 8 bytes inside it.
    const struct
    {
        const char* what;
        runtime::InvalidAnswerRecord record;
        std::wstring why;
    } cases[] = {
        {"the block starts at the answer", Refused({}, {Kind::LiveBlockStart, 0xA01004, 16}),
         L"a live block of 16 bytes starts at the answer itself: the 4-byte size header in front of the text is "
         L"missing."},
        {"inside a block", Refused({Kind::InsideLiveBlock, 0xA01000 - 8, 32}),
         L"it lies inside a live block of 32 bytes that starts at 0000000000A00FF8."},
        {"released", Refused({Kind::Released}), L"the block that started 4 bytes before it was already released."},
        {"foreign", Refused({Kind::Foreign}),
         L"the memory manager never handed out a block there (the library's static data, its stack or another "
         L"allocator's memory, for example)."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const runtime::InvalidPointer refused(c.record);
        EXPECT_EQ(refused.Message(), start + c.why) << runtime::ToUtf8(refused.Message());
    }
    // Without a record there is neither a library nor a reason to name, so the first line stands
    // alone, with no empty line after it.
    EXPECT_EQ(runtime::InvalidPointer().Message(), L"Invalid pointer operation");
}

TEST(LibraryFaultText, LateCallSaysTheLibraryLeftSomethingBehindThenWhere)
{
    runtime::LateCallRecord record;
    record.library = L"mySampleLibrary.dll";
    record.address = 0x00007FF8A1B21370;
    record.offset = 0x1370;
    record.thread = 708;
    EXPECT_EQ(runtime::LibraryLateCallMessage(record),
              L"The library mySampleLibrary.dll left something behind that was called after Korvane had unloaded the "
              L"library. Korvane stopped the call and goes on working.\n\nDetails: call to address 00007FF8A1B21370 "
              L"(mySampleLibrary.dll+0x1370) on thread 708.");
}

} // namespace
} // namespace korvane::tests
