// The task a parent hands its child on the command line: its words, split into arguments as Windows
// splits a command line, give the same task back.

#include "tools/KorvaneCheck/shared/ChildCommand.h"

#include "runtime/win32/HandleOwner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <windows.h>

#include <shellapi.h>

namespace korvane::tools
{
namespace
{

// The arguments after ChildSwitch in the child's command line, split by the rules its C run time
// follows (CommandLineToArgvW's: a quote ends a quoted word unless a backslash escapes it).
std::vector<std::wstring> ChildArguments(const ChildTask& task)
{
    const std::wstring commandLine =
        L"\"C:\\bin\\KorvaneCheck.exe\" " + std::wstring(ChildSwitch) + L" " + task.Words();
    int count = 0;
    const runtime::LocalMemoryOwner<wchar_t*> argv(CommandLineToArgvW(commandLine.c_str(), &count));
    if (!argv || count < 2)
        return {};
    return std::vector<std::wstring>(argv.Get() + 2, argv.Get() + count);
}

auto Fields(const ChildTask& t)
{
    return std::tie(t.kind, t.number, t.seed, t.failing.which, t.failing.n, t.inputFile, t.dumpFolder, t.records,
                    t.turn, t.library);
}

ChildTask Task(ChildTask::Kind kind, unsigned long number, std::uint32_t seed, AllocationFailure failing,
               std::wstring inputFile, std::wstring dumpFolder, std::uintptr_t records, std::wstring library,
               std::uintptr_t turn = 0)
{
    ChildTask task;
    task.kind = kind;
    task.number = number;
    task.seed = seed;
    task.failing = failing;
    task.inputFile = std::move(inputFile);
    task.dumpFolder = std::move(dumpFolder);
    task.records = records;
    task.turn = turn;
    task.library = std::move(library);
    return task;
}

TEST(ChildCommand, TasksArriveAsWritten)
{
    using Kind = ChildTask::Kind;
    using Which = AllocationFailure::Which;
    struct Case
    {
        const char* what;
        ChildTask task;
    };
    const Case cases[] = {
        {"a fixed input", Task(Kind::Round, 3, 0, {Which::None, 0}, L"", L"", 0x1A4, L"C:\\libs\\a.dll")},
        {"the generated inputs", Task(Kind::Generated, 16, UINT32_MAX, {Which::None, 0}, L"", L"", 8, L"C:\\a.dll")},
        {"the leak series", Task(Kind::Leaks, 200, 1, {Which::Every, 0}, L"", L"", UINTPTR_MAX, L"C:\\a.dll")},
        {"the n-th allocation fails", Task(Kind::Round, 0, 0, {Which::Nth, 1000000}, L"", L"", 4, L"C:\\a.dll")},
        {"paths with spaces and non-ASCII letters",
         Task(Kind::Round, 0, 0, {Which::First, 0}, L"C:\\Users\\Za\u017c\u00f3\u0142\u0107\\in put.txt",
              L"C:\\dump folder", 4, L"C:\\my libs\\\U0001F600 lib.dll")},
        {"a dump folder given with a closing backslash",
         Task(Kind::Round, 0, 0, {Which::First, 0}, L"", L"C:\\dumps\\", 4, L"C:\\a.dll")},
        {"a dump folder at a drive's root", Task(Kind::Leaks, 10, 0, {Which::None, 0}, L"", L"D:\\", 4, L"D:\\a.dll")},
        {"a child that waits for its turn",
         Task(Kind::Round, 1, 0, {Which::None, 0}, L"", L"", 4, L"C:\\a.dll", UINTPTR_MAX)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto read = ChildTask::FromWords(ChildArguments(c.task));
        ASSERT_TRUE(read.has_value()) << "from the words: " << ::testing::PrintToString(c.task.Words());
        EXPECT_EQ(Fields(*read), Fields(c.task));
    }
}

TEST(ChildCommand, WordsOfNoTaskGiveNothing)
{
    const std::vector<std::wstring> good = {L"round", L"3", L"0", L"first", L"-", L"-", L"420", L"0", L"C:\\a.dll"};
    ASSERT_TRUE(ChildTask::FromWords(good).has_value());
    struct Case
    {
        const char* what;
        std::size_t word;
        std::wstring instead;
    };
    const Case cases[] = {
        {"an unknown kind", 0, L"rounds"},          {"a negative number", 1, L"-3"},
        {"a number with letters", 1, L"3x"},        {"a seed past 32 bits", 2, L"4294967296"},
        {"no allocation failure", 3, L"sometimes"}, {"records that are no handle", 6, L""},
        {"a turn that is no handle", 7, L"now"},    {"no library", 8, L""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::wstring> words = good;
        words[c.word] = c.instead;
        EXPECT_FALSE(ChildTask::FromWords(words).has_value());
    }
    EXPECT_FALSE(ChildTask::FromWords(std::vector<std::wstring>(good.begin(), good.end() - 1)).has_value());
}

} // namespace
} // namespace korvane::tools
