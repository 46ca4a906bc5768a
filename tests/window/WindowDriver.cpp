// WindowDriver: starts the real Korvane.exe under the same Wine, finds its window and checks it.
//   WindowDriver check <group>... --bin DIR --fixtures DIR --cxx-runtime DIR [--cases DIR]
//       groups: layout96 layout144 presses faults leftovers start-close
//   WindowDriver press <folder-with-Korvane.exe> <input> <expected-Edit2>
//   WindowDriver wait-window | read-edit2 | expect-text ... | expect-focus ... | locate | close
// Prints one line per check and exits with 1 when any failed, 2 when it was called wrongly.
#include "tests/window/CaseFolder.h"
#include "tests/window/Checks.h"
#include "tests/window/Commands.h"
#include "tests/window/Report.h"
#include "tests/window/Text.h"

#include <cstdio>
#include <string>
#include <vector>

namespace korvane::tests::window
{
namespace
{

int Usage()
{
    std::fputs("usage: WindowDriver check <layout96|layout144|presses|faults|leftovers|start-close>... --bin DIR "
               "--fixtures DIR "
               "--cxx-runtime DIR [--cases DIR]\n"
               "       WindowDriver press <folder-with-Korvane.exe> <input> <expected-Edit2>\n"
               "       WindowDriver wait-window|read-edit2|locate|close|expect-text <control> <text>|"
               "expect-focus <control>\n",
               stdout);
    return 2;
}

int Check(const std::vector<std::wstring>& arguments)
{
    DriverPaths paths;
    paths.cases = L"cases";
    std::vector<std::wstring> groups;
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const std::wstring& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == L"--bin" && hasValue)
            paths.bin = PathFromArgument(arguments[++i]);
        else if (argument == L"--fixtures" && hasValue)
            paths.fixtures = PathFromArgument(arguments[++i]);
        else if (argument == L"--cxx-runtime" && hasValue)
            paths.cxxRuntime = PathFromArgument(arguments[++i]);
        else if (argument == L"--cases" && hasValue)
            paths.cases = PathFromArgument(arguments[++i]);
        else if (argument.starts_with(L"--"))
            return Usage();
        else
            groups.push_back(argument);
    }
    if (groups.empty() || paths.bin.empty() || paths.fixtures.empty())
        return Usage();

    Report report;
    for (const std::wstring& group : groups)
    {
        if (group == L"layout96")
            CheckLayout(report, paths, 96);
        else if (group == L"layout144")
            CheckLayout(report, paths, 144);
        else if (group == L"presses")
            CheckPresses(report, paths);
        else if (group == L"faults")
            CheckFaults(report, paths);
        else if (group == L"leftovers")
            CheckLeftovers(report, paths);
        else if (group == L"start-close")
            CheckStartAndClose(report, paths);
        else
            return Usage();
    }
    return report.Finish();
}

} // namespace
} // namespace korvane::tests::window

int wmain(int argc, wchar_t** argv)
{
    using namespace korvane::tests::window;
    if (argc < 2)
        return Usage();
    const std::wstring command = argv[1];
    const std::vector<std::wstring> arguments(argv + 2, argv + argc);
    if (command == L"check")
        return Check(arguments);
    if (command == L"press")
        return PressCommand(arguments);
    return WindowCommand(command, arguments);
}
