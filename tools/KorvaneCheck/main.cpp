// KorvaneCheck [options] <library.dll>... (or --help, --version, --list-checks): calls each library's GetMyText the
// way Korvane does, once per input of a table, each time in a child process of its own, and reports whether it keeps
// the program's contract (docs/plugin-contract.md). Exit code, the worst of all libraries: 0 when every check holds,
// 1 when one fails, 2 when the check could not run.

#include "runtime/errors/Errors.h"
#include "tools/KorvaneCheck/parent/Checker.h"
#include "tools/KorvaneCheck/child/ChildMain.h"
#include "tools/KorvaneCheck/shared/ConsoleText.h"
#include "tools/KorvaneCheck/shared/FileKind.h"
#include "tools/KorvaneCheck/parent/Options.h"
#include "tools/KorvaneCheck/parent/ResultFiles.h"

#include <algorithm>
#include <cstdint>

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
    if (options->request == Options::Request::ListChecks)
    {
        PrintCatalogue();
        return AllHold;
    }
    // A child that faults where nothing catches it ends without a system dialog or a debugger.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // The folder as given: the children run in the same current directory, and the report names the
    // dumps as the person named their folder.
    if (!options->dumpFolder.empty())
    {
        if (!CreateDirectoryW(options->dumpFolder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        {
            WriteLine(L"KorvaneCheck: the folder for minidumps could not be made: " + options->dumpFolder);
            return CannotRun;
        }
    }
    // One seed for the whole run, said once: it makes the same generated inputs again.
    const std::uint32_t seed =
        options->seed.value_or(static_cast<std::uint32_t>(GetTickCount64() ^ GetCurrentProcessId()));
    if (options->generated != 0 && options->inputFile.empty())
        WriteLine(L"Seed of the generated inputs: " + std::to_wstring(seed) + L" (--seed " + std::to_wstring(seed) +
                  L" makes them again)");
    std::vector<LibraryResult> results;
    int exitCode = AllHold;
    for (const std::wstring& library : options->libraries)
    {
        const std::wstring path = FullPath(library);
        if (IsFile(path))
            results.push_back(CheckLibrary(*options, path, library, seed));
        else
        {
            WriteLine(L"Cannot check: no such file: " + library);
            LibraryResult missing;
            missing.path = library;
            missing.exitCode = CannotRun;
            missing.cannotCheck = L"no such file";
            results.push_back(std::move(missing));
        }
        exitCode = std::max(exitCode, results.back().exitCode);
    }
    try
    {
        if (!options->jsonFile.empty())
            WriteResultFile(FullPath(options->jsonFile), ResultsAsJson(results));
        if (!options->junitFile.empty())
            WriteResultFile(FullPath(options->junitFile), ResultsAsJunit(results));
    }
    catch (const runtime::Error& e)
    {
        WriteLine(L"Cannot check: " + e.Message());
        return CannotRun;
    }
    return exitCode;
}

} // namespace
} // namespace korvane::tools

int wmain(int argc, wchar_t* argv[])
{
    return korvane::tools::Run(argc, argv);
}
