// GetTextFromLibrary against real libraries loaded by the real loader: the sample and one fixture
// library per behaviour, each copied in as "mySampleLibrary.dll" beside this executable.
#include "inspect/ProcessHandleCount.h"
#include "libcall/LibraryText.h"
#include "runtime/errors/Errors.h"
#include "runtime/guard/FloatingPointState.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/win32/TextEncoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include <windows.h>

namespace korvane::tests
{
namespace
{

using libcall::ExportNotFoundText;
using libcall::GetTextFromLibrary;
using libcall::LibraryNotFoundText;

std::wstring ExeFolder()
{
    wchar_t path[MAX_PATH];
    const std::wstring exe(path, GetModuleFileNameW(nullptr, path, MAX_PATH));
    return exe.substr(0, exe.find_last_of(L'\\') + 1);
}

std::wstring InstalledLibraryPath()
{
    return ExeFolder() + L"mySampleLibrary.dll";
}

// Puts `file` (relative to this executable's folder) in place as "mySampleLibrary.dll"; an empty name
// leaves no library at all.
void InstallLibrary(const std::wstring& file)
{
    DeleteFileW(InstalledLibraryPath().c_str());
    if (!file.empty())
    {
        ASSERT_TRUE(CopyFileW((ExeFolder() + file).c_str(), InstalledLibraryPath().c_str(), FALSE))
            << "cannot install " << std::string(file.begin(), file.end());
    }
}

std::wstring Fixture(const wchar_t* name)
{
    return std::wstring(KORVANE_FIXTURE_DIR) + L"/" + name + L".dll";
}

std::wstring TakeTrace()
{
    wchar_t trace[512] = L"";
    GetEnvironmentVariableW(L"KORVANE_FIXTURE_TRACE", trace, 512);
    SetEnvironmentVariableW(L"KORVANE_FIXTURE_TRACE", nullptr);
    return trace;
}

bool LibraryIsLoaded()
{
    return GetModuleHandleW(L"mySampleLibrary.dll") != nullptr;
}

class LibraryText : public ::testing::Test
{
  protected:
    void SetUp() override { TakeTrace(); }
    void TearDown() override
    {
        EXPECT_FALSE(LibraryIsLoaded()) << "the library is still loaded after the call";
        EXPECT_EQ(runtime::LiveBlockCount(), 0u) << "an answer's block was not released";
        InstallLibrary(L"");
    }
};

TEST_F(LibraryText, ErrorTextsAreExactlyTheProgramsOwn)
{
    EXPECT_EQ(std::wstring(LibraryNotFoundText).size(), 31u);
    EXPECT_EQ(std::wstring(ExportNotFoundText).size(), 39u);
    EXPECT_EQ(LibraryNotFoundText[1], L'\u0142');
    EXPECT_EQ(LibraryNotFoundText[2], L'\u0105');
    EXPECT_EQ(ExportNotFoundText[1], L'\u0142');
    EXPECT_EQ(ExportNotFoundText[2], L'\u0105');
}

struct AnswerCase
{
    const char* what;
    std::wstring library; // relative to the test's folder; empty: no library at all
    std::wstring input;
    std::wstring expected;
    std::wstring trace; // what the fixture saw of its loading, unloading and answer's block
};

const std::wstring oneMiB(std::size_t{512} * 1024, L'ż');
const std::wstring surrogates = L"a\U0001F600b\U00010348";
const std::wstring unpaired = L"x\xD800y\xDC00";

const AnswerCase answerCases[] = {
    {"no library at all", L"", L"Edit1", LibraryNotFoundText, L""},
    {"no library, empty input", L"", L"", LibraryNotFoundText, L""},
    {"a file that is no library", Fixture(L"not_a_library"), L"Edit1", LibraryNotFoundText, L""},
    {"no GetMyText export", Fixture(L"no_export"), L"Edit1", ExportNotFoundText, L"load;unload;"},
    {"null answer", Fixture(L"null_answer"), L"Edit1", L"", L"load;unload;"},
    {"empty answer", Fixture(L"empty_answer"), L"Edit1", L"", L"load;unload:released;"},
    {"echo of Polish letters", Fixture(L"echo"), L"Zażółć gęślą jaźń", L"Zażółć gęślą jaźń", L"load;unload:released;"},
    {"echo of surrogate pairs", Fixture(L"echo"), surrogates, surrogates, L"load;unload:released;"},
    {"echo of unpaired surrogates", Fixture(L"echo"), unpaired, unpaired, L"load;unload:released;"},
    {"echo of 1 MiB", Fixture(L"echo"), oneMiB, oneMiB, L"load;unload:released;"},
    {"echo of an empty text", Fixture(L"echo"), L"", L"", L"load;unload:released;"},
    {"empty input arrives as a lone NUL", Fixture(L"report_pointer"), L"", L"lone NUL", L"load;unload:released;"},
    {"input arrives NUL-terminated", Fixture(L"report_pointer"), L"Edit1", L"5 units", L"load;unload:released;"},
    {"answer without a NUL in its block", Fixture(L"no_nul"), L"Edit1", L"abc", L"load;unload:released;"},
    {"exception handled inside the library", Fixture(L"cxx_handled"), L"x", L"handled: x", L"load;unload:released;"},
    // SEM_FAILCRITICALERRORS (1) while the loader runs the library's DllMain: no system error box.
    {"the system's error boxes are off during the load", Fixture(L"error_mode"), L"Edit1", L"Edit1",
     L"load;errormode:1;unload:released;"},
    {"the sample reverses", KORVANE_SAMPLE_DLL, L"Edit1", L"1tidE", L""},
    {"the sample keeps pairs whole", KORVANE_SAMPLE_DLL, L"a\U0001F600b\xD800",
     L"\xD800"
     L"b\U0001F600a",
     L""},
    {"the sample on an empty text", KORVANE_SAMPLE_DLL, L"", L"", L""},
};

TEST_F(LibraryText, AnswersAndExpectedFailures)
{
    for (const AnswerCase& c : answerCases)
    {
        SCOPED_TRACE(c.what);
        InstallLibrary(c.library);
        EXPECT_EQ(GetTextFromLibrary(c.input), c.expected);
        EXPECT_EQ(TakeTrace(), c.trace);
        EXPECT_FALSE(LibraryIsLoaded());
    }
}

// Which of our exceptions a failure became, and what it records; the words it is reported in belong
// to the text table's own test (LibraryFaultTextTest).
struct FailureCase
{
    const char* what;
    const wchar_t* fixture;
    std::function<bool(const runtime::Error&)> isRightKind;
    std::wstring trace = L"load;unload;";
};

const std::wstring library = L"mySampleLibrary.dll";

// A structured exception recorded against the library that was called; `inLibrary`: the address lies
// in the library itself (not in a system DLL that raised it on its behalf); `access`: the kind of an
// access violation (0 read, 1 write) at address 0.
std::function<bool(const runtime::Error&)> IsFault(DWORD code, bool inLibrary = true,
                                                   std::optional<std::uintptr_t> access = std::nullopt)
{
    return [=](const runtime::Error& e) {
        const auto* const fault = dynamic_cast<const runtime::LibraryFault*>(&e);
        if (fault == nullptr)
            return false;
        const runtime::FaultRecord& record = fault->Record();
        return record.code == code && record.library == library && (!inLibrary || record.moduleAtAddress == library) &&
               record.accessKind == access && (!access || record.accessedAddress == std::uintptr_t{0});
    };
}

// A C++ exception recorded against the library, with the text it carried (empty for none).
std::function<bool(const runtime::Error&)> IsCxxException(std::wstring text)
{
    return [text = std::move(text)](const runtime::Error& e) {
        const auto* const thrown = dynamic_cast<const runtime::LibraryCxxException*>(&e);
        return thrown != nullptr && thrown->Library() == library && thrown->Text() == text;
    };
}

// An answer refused as no live block, with what the address was instead.
std::function<bool(const runtime::Error&)> IsRefusedAnswer(runtime::AddressInBlocks::Kind kind)
{
    return [kind](const runtime::Error& e) {
        const auto* const refused = dynamic_cast<const runtime::InvalidPointer*>(&e);
        return refused != nullptr && refused->Answer() && refused->Answer()->library == library &&
               refused->Answer()->blockStart.kind == kind;
    };
}

const FailureCase failureCases[] = {
    {"foreign answer pointer", L"foreign_pointer", IsRefusedAnswer(runtime::AddressInBlocks::Kind::Foreign)},
    // The program cannot know which block such a pointer came from, so the block stays the library's.
    {"answer pointer inside a block", L"inside_pointer",
     IsRefusedAnswer(runtime::AddressInBlocks::Kind::InsideLiveBlock), L"load;unload:live;"},
    {"answer whose block the library released", L"released_answer",
     IsRefusedAnswer(runtime::AddressInBlocks::Kind::Released)},
    {"access violation", L"access_violation", IsFault(EXCEPTION_ACCESS_VIOLATION, true, 0)},
    {"division by zero", L"divide_by_zero", IsFault(EXCEPTION_INT_DIVIDE_BY_ZERO)},
    {"illegal instruction", L"illegal_instruction", IsFault(EXCEPTION_ILLEGAL_INSTRUCTION)},
    // Raised through the system's RaiseException: the address lies in a system DLL, the record still
    // blames the library that was called.
    {"foreign structured exception", L"raise_seh", IsFault(0xE0000001, false)},
    {"C++ exception", L"cxx_throw", IsCxxException(L"fixture failure")},
    {"C++ exception of no standard type", L"cxx_throw_int", IsCxxException(L"")},
    {"C++ exception whose what() gives null", L"cxx_what_null", IsCxxException(L"")},
    // Reading the text and destroying the object run the library's code: under the guard too.
    {"C++ exception whose what() faults", L"cxx_what_faults", IsFault(EXCEPTION_ACCESS_VIOLATION, true, 0)},
    {"C++ exception whose destructor faults", L"cxx_destructor_faults", IsFault(EXCEPTION_ACCESS_VIOLATION, true, 1)},
};

TEST_F(LibraryText, FailuresInsideTheLibraryBecomeOurExceptionsAfterUnloading)
{
    for (const FailureCase& c : failureCases)
    {
        SCOPED_TRACE(c.what);
        InstallLibrary(Fixture(c.fixture));
        try
        {
            GetTextFromLibrary(L"Edit1");
            ADD_FAILURE() << "no exception";
        }
        catch (const runtime::Error& e)
        {
            EXPECT_TRUE(c.isRightKind(e)) << runtime::ToUtf8(e.Message());
            EXPECT_FALSE(LibraryIsLoaded()) << "still loaded when the exception arrived";
        }
        EXPECT_EQ(TakeTrace(), c.trace);
    }
}

std::string Hex(const runtime::FloatingPointState& state)
{
    char text[48];
    std::snprintf(text, sizeof text, "MXCSR %08X, x87 control %04X", state.mxcsr, state.x87Control);
    return text;
}

// A library may unmask every floating-point exception, in GetMyText or its DllMain, and return or
// fault; the program's settings are its own again afterwards, so its next division by zero gives
// infinity instead of ending the process.
TEST_F(LibraryText, FloatingPointSettingsAreTheProgramsAfterEveryCall)
{
    const runtime::FloatingPointState before = runtime::FloatingPointState::Current().Controls();
    for (const wchar_t* fixture : {L"fp_change_return", L"fp_change_fault", L"fp_change_attach"})
    {
        SCOPED_TRACE(runtime::ToUtf8(fixture));
        InstallLibrary(Fixture(fixture));
        try
        {
            EXPECT_EQ(GetTextFromLibrary(L"Edit1"), L"Edit1");
        }
        catch (const runtime::LibraryFault& fault)
        {
            EXPECT_EQ(fault.Record().code, static_cast<std::uint32_t>(EXCEPTION_ACCESS_VIOLATION));
        }
        EXPECT_EQ(Hex(runtime::FloatingPointState::Current().Controls()), Hex(before));
        volatile double zero = 0.0;
        const double quotient = 1.0 / zero;
        EXPECT_TRUE(std::isinf(quotient));
        TakeTrace();
    }
}

TEST_F(LibraryText, ErrorModeIsTheProgramsAgainAfterTheLoad)
{
    const UINT before = GetThreadErrorMode();
    InstallLibrary(Fixture(L"error_mode"));
    GetTextFromLibrary(L"x");
    InstallLibrary(Fixture(L"not_a_library"));
    EXPECT_EQ(GetTextFromLibrary(L"x"), LibraryNotFoundText);
    EXPECT_EQ(GetThreadErrorMode(), before);
    TakeTrace();
}

LONG WINAPI ProgramFilter(EXCEPTION_POINTERS*)
{
    return EXCEPTION_CONTINUE_SEARCH;
}

// A library may switch the thread's DPI awareness, returning or faulting, or point the process's
// unhandled-exception filter into itself; after the call both are the program's again.
TEST_F(LibraryText, DpiAwarenessAndExceptionFilterAreTheProgramsAfterTheCall)
{
    // Per monitor, as Korvane's window procedures run (Wine 8 takes no version 2 for a thread).
    const DPI_AWARENESS_CONTEXT before = SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE);
    const DPI_AWARENESS_CONTEXT programAwareness = GetThreadDpiAwarenessContext();
    ASSERT_EQ(GetAwarenessFromDpiAwarenessContext(programAwareness), DPI_AWARENESS_PER_MONITOR_AWARE);
    const LPTOP_LEVEL_EXCEPTION_FILTER beforeFilter = SetUnhandledExceptionFilter(ProgramFilter);
    for (const wchar_t* fixture : {L"thread_dpi_unaware", L"thread_dpi_unaware_fault", L"sets_exception_filter"})
    {
        SCOPED_TRACE(runtime::ToUtf8(fixture));
        InstallLibrary(Fixture(fixture));
        try
        {
            GetTextFromLibrary(L"Edit1");
        }
        catch (const runtime::LibraryFault& fault)
        {
            EXPECT_EQ(fault.Record().code, static_cast<std::uint32_t>(EXCEPTION_ACCESS_VIOLATION));
        }
        EXPECT_TRUE(AreDpiAwarenessContextsEqual(GetThreadDpiAwarenessContext(), programAwareness));
        const LPTOP_LEVEL_EXCEPTION_FILTER found = SetUnhandledExceptionFilter(ProgramFilter);
        EXPECT_EQ(reinterpret_cast<void*>(found), reinterpret_cast<void*>(&ProgramFilter));
        TakeTrace();
    }
    SetUnhandledExceptionFilter(beforeFilter);
    SetThreadDpiAwarenessContext(before);
}

bool RunningUnderWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The stack's guard page is put back after each overflow, so the second is caught like the first.
TEST_F(LibraryText, StackOverflowIsReportedEveryTime)
{
    if (RunningUnderWine())
        GTEST_SKIP() << "Wine ends the process on a stack overflow before any handler runs; this runs on Windows.";
    InstallLibrary(Fixture(L"stack_overflow"));
    for (int round = 0; round < 2; ++round)
    {
        try
        {
            GetTextFromLibrary(L"deep");
            ADD_FAILURE() << "no exception";
        }
        catch (const runtime::LibraryFault& fault)
        {
            EXPECT_EQ(fault.Record().code, static_cast<std::uint32_t>(EXCEPTION_STACK_OVERFLOW));
            EXPECT_EQ(fault.Record().library, L"mySampleLibrary.dll");
        }
    }
    TakeTrace();
}

TEST_F(LibraryText, EveryCallLoadsAndUnloadsAfresh)
{
    InstallLibrary(Fixture(L"echo"));
    EXPECT_EQ(GetTextFromLibrary(L"first"), L"first");
    EXPECT_EQ(GetTextFromLibrary(L"second"), L"second");
    EXPECT_EQ(TakeTrace(), L"load;unload:released;load;unload:released;");
}

// The answer we keep is our own copy: it outlives both the block and the library.
TEST_F(LibraryText, ResultOutlivesTheBlockAndTheLibrary)
{
    InstallLibrary(Fixture(L"echo"));
    const std::wstring result = GetTextFromLibrary(std::wstring(1000, L'q'));
    InstallLibrary(Fixture(L"no_nul")); // the old file is replaced; nothing of it may be used
    EXPECT_EQ(GetTextFromLibrary(L"x"), L"abc");
    EXPECT_EQ(result, std::wstring(1000, L'q'));
}

// Ten thousand calls, faulting ones among them, leave no block and no handle behind.
TEST_F(LibraryText, ManyCallsLeaveNothingBehind)
{
    const wchar_t* const rounds[] = {L"echo",
                                     L"access_violation",
                                     L"cxx_throw",
                                     L"foreign_pointer",
                                     L"released_answer",
                                     L"divide_by_zero",
                                     L"fp_change_return",
                                     L"fp_change_fault",
                                     L"cxx_what_faults",
                                     L"thread_dpi_unaware_fault",
                                     L"sets_exception_filter",
                                     L"posts_quit"};
    auto callMany = [&](int perFixture) {
        for (const wchar_t* fixture : rounds)
        {
            InstallLibrary(Fixture(fixture));
            for (int i = 0; i < perFixture; ++i)
            {
                try
                {
                    GetTextFromLibrary(L"soak");
                }
                catch (const runtime::Error&)
                {
                }
            }
        }
        TakeTrace();
    };
    // The toolchain's shared C++ run time that the throwing fixture uses is not ours to measure: it
    // keeps a little of every load for good. Held loaded here, only the fixture itself comes and goes.
    const HMODULE sharedRuntime = LoadLibraryW(L"libstdc++-6.dll");
    ASSERT_NE(sharedRuntime, nullptr);
    callMany(20); // warm up: first loads, lazily created state of Wine and the run time
    const std::size_t before = inspect::CountProcessHandles(GetCurrentProcessId());
    callMany(850);
    EXPECT_EQ(inspect::CountProcessHandles(GetCurrentProcessId()), before) << "handles grew";
    FreeLibrary(sharedRuntime);
    EXPECT_EQ(runtime::LiveBlockCount(), 0u);
}

} // namespace
} // namespace korvane::tests
