// KorvaneCheck [--timeout SECONDS] [--repeat N] <library.dll> (or --help, --version): calls the library's GetMyText the
// way Korvane does, once per input of a table, each time in a child process of its own, and reports whether it keeps
// the program's contract (docs/plugin-contract.md). Exit code: 0 when every check holds, 1 when one fails, 2 when the
// check could not run.

#include "runtime/Errors.h"
#include "tools/KorvaneCheck/Checker.h"
#include "tools/KorvaneCheck/ChildMain.h"
#include "tools/KorvaneCheck/ConsoleText.h"
#include "tools/KorvaneCheck/Options.h"

#include <string>

#include <windows.h>

namespace korvane::tools
{
namespace
{

std::wstring FullPath(const std::wstring& path)
{
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    full.resize(length);
    return full;
}

bool IsFile(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

int Run(int argc, wchar_t* argv[])
{
    if (argc > 1 && argv[1] == ChildSwitch)
        return RunChild(argc, argv);
    std::wstring error;
    auto options = ParseOptions(argc, argv, error);
    if (!options)
    {
        if (!error.empty())
            WriteLine(L"KorvaneCheck: " + error);
        PrintUsage();
        return CannotRun;
    }
    if (options->request == Options::Request::Help)
    {
        PrintUsage();
        return AllHold;
    }
    if (options->request == Options::Request::Version)
    {
        PrintVersion();
        return AllHold;
    }
    options->library = FullPath(options->library);
    if (!IsFile(options->library))
    {
        WriteLine(L"Cannot check: no such file: " + options->library);
        return CannotRun;
    }
    // A child that faults where nothing catches it ends without a system dialog or a debugger.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    try
    {
        return CheckLibrary(*options);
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
