// KorvaneCheck <library.dll>: calls the library's GetMyText the way Korvane does, once per input of
// a table, and reports whether it keeps the program's contract (docs/plugin-contract.md).
// Exit code: 0 when every check holds, 1 when one fails, 2 when the check could not run.

#include "runtime/Errors.h"
#include "tools/KorvaneCheck/CheckInputs.h"
#include "tools/KorvaneCheck/CheckRound.h"
#include "tools/KorvaneCheck/ConsoleText.h"
#include "tools/KorvaneCheck/Report.h"

#include <string>

#include <windows.h>

namespace korvane::tools
{
namespace
{

constexpr int AllHold = 0;
constexpr int SomeFail = 1;
constexpr int CannotRun = 2;

std::wstring FullPath(const wchar_t* path)
{
    const DWORD size = GetFullPathNameW(path, 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path, size, full.data(), nullptr);
    full.resize(length);
    return full;
}

bool IsFile(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

int Check(const std::wstring& path)
{
    WriteLine(L"Checking " + path);
    Report report;
    const auto inputs = CheckInputs();
    for (std::size_t i = 0; i < inputs.size(); ++i)
    {
        const CheckInput& input = inputs[i];
        report.Heading(L"[" + std::to_wstring(i + 1) + L"/" + std::to_wstring(inputs.size()) + L"] " + input.name +
                       L", " + std::to_wstring(input.text.size()) + L" code units: " + Quoted(input.text));
        const RoundResult round = CheckRound(path, input, report);
        if (round.end == RoundEnd::NotLoaded && i == 0 && IsNoLibrary(round.loadError))
        {
            WriteLine(L"Cannot check: the file is not a 64-bit Windows library.");
            return CannotRun;
        }
        if (round.end != RoundEnd::Completed)
        {
            WriteLine(L"The other inputs are skipped: there is no GetMyText to call.");
            break;
        }
    }
    report.Summary();
    return report.Failed() == 0 ? AllHold : SomeFail;
}

int Run(int argc, wchar_t* argv[])
{
    if (argc != 2)
    {
        WriteLine(L"Usage: KorvaneCheck <library.dll>");
        WriteLine(L"Calls the library's GetMyText as Korvane does, with a table of inputs, and checks that it keeps");
        WriteLine(L"the contract of docs/plugin-contract.md. Exit code: 0 when every check holds, 1 when one");
        WriteLine(L"fails, 2 when the check could not run.");
        return CannotRun;
    }
    const std::wstring path = FullPath(argv[1]);
    if (!IsFile(path))
    {
        WriteLine(L"Cannot check: no such file: " + path);
        return CannotRun;
    }
    try
    {
        return Check(path);
    }
    catch (const runtime::Error& e)
    {
        WriteLine(L"Cannot check: " + e.Message());
        return CannotRun;
    }
}

} // namespace
} // namespace korvane::tools

int wmain(int argc, wchar_t* argv[])
{
    return korvane::tools::Run(argc, argv);
}
