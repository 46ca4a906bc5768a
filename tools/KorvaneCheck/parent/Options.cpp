/*
 * Turns the command line into an Options value and prints the usage, catalogue and version texts.
 * ParseOptions reads the arguments from left to right and stops at the first error, or at the
 * first request for help, the version or the list of checks, so what follows is not looked at.
 * Numbers and lists of check ids pass through Number and CheckIds before they are stored. The
 * print functions take nothing from the parsed options.
 */
#include "tools/KorvaneCheck/parent/Options.h"

#include "tools/KorvaneCheck/shared/ConsoleText.h"
#include "tools/KorvaneCheck/child/LeakCheck.h"

#include <korvane_plugin.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string_view>

namespace korvane::tools
{
namespace
{

// One day, 86400 seconds. The error text for --timeout prints this value, so the two cannot drift
// apart.
constexpr unsigned long MaxTimeoutSeconds = 24 * 60 * 60;
// Small enough for an int, which ParseOptions relies on when it narrows the count for
// Options::repeat.
constexpr unsigned long MaxRepeat = 100000;

// A whole number from `low` to `high`, or nothing.
std::optional<unsigned long> Number(const wchar_t* text, unsigned long low, unsigned long high)
{
    wchar_t* end = nullptr;
    const unsigned long value = std::wcstoul(text, &end, 10);
    // When there are no digits wcstoul leaves end at text, and it stops at the first character it
    // cannot use, so "" and "10s" are both refused. A number too large for the type comes back as
    // ULONG_MAX, which lies above both limits used here.
    if (end == text || *end != L'\0' || text[0] == L'-' || value < low || value > high)
        return std::nullopt;
    return value;
}

// The check ids of a comma-separated list such as "no-memory-leak,no-handle-leak".
std::optional<std::vector<CheckId>> CheckIds(std::wstring_view list, std::wstring& error)
{
    std::vector<CheckId> ids;
    while (true)
    {
        // Without a comma this is npos, and substr then takes the whole rest as the last key. In
        // "no-memory-leak,no-handle-leak" the comma is at 14, so 15 characters are removed and the
        // next round sees "no-handle-leak".
        const std::size_t comma = list.find(L',');
        const std::wstring_view key = list.substr(0, comma);
        const auto id = FindCheck(key);
        if (!id)
        {
            // One unknown id refuses the whole list; the ids found before it are dropped with the
            // local vector.
            error = L"no check has the id \"" + std::wstring(key) + L"\" (--list-checks lists them)";
            return std::nullopt;
        }
        ids.push_back(*id);
        if (comma == std::wstring_view::npos)
            return ids;
        list.remove_prefix(comma + 1);
    }
}

} // namespace

// On success the caller has to look at `request` first: for anything but Check the libraries may
// be empty, as the function returns before that is tested.
std::optional<Options> ParseOptions(int argc, wchar_t* argv[], std::wstring& error)
{
    Options options;
    for (int i = 1; i < argc; ++i)
    {
        const std::wstring_view argument = argv[i];
        if (argument == L"--help" || argument == L"-h" || argument == L"/?")
        {
            options.request = Options::Request::Help;
            return options;
        }
        if (argument == L"--version")
        {
            options.request = Options::Request::Version;
            return options;
        }
        if (argument == L"--list-checks")
        {
            options.request = Options::Request::ListChecks;
            return options;
        }
        if (argument == L"--verbose" || argument == L"-v")
        {
            options.report.verbose = true;
            continue;
        }
        if (argument == L"--strict")
        {
            options.report.strict = true;
            continue;
        }
        // Decided before the value is read, so that the test for a missing value stands in one
        // place. A new option with a value has to be added here and in the chain below, whose last
        // branch takes whatever is left for --json or --junit.
        const bool takesValue = argument == L"--timeout" || argument == L"--repeat" || argument == L"--only" ||
                                argument == L"--skip" || argument == L"--json" || argument == L"--junit";
        if (!takesValue)
        {
            if (argument.substr(0, 2) == L"--")
            {
                error = L"unknown option " + std::wstring(argument);
                return std::nullopt;
            }
            // Options and libraries may be mixed in any order, and the libraries keep the order in
            // which they were given.
            options.libraries.emplace_back(argument);
            continue;
        }
        if (i + 1 == argc)
        {
            error = L"missing value after " + std::wstring(argument);
            return std::nullopt;
        }
        // Moves the index past the value, so the loop does not take it for a library next.
        const wchar_t* value = argv[++i];
        if (argument == L"--timeout")
        {
            const auto seconds = Number(value, 1, MaxTimeoutSeconds);
            if (!seconds)
            {
                error = L"--timeout takes whole seconds from 1 to " + std::to_wstring(MaxTimeoutSeconds);
                return std::nullopt;
            }
            options.timeoutSeconds = *seconds;
        }
        else if (argument == L"--repeat")
        {
            const auto repeat = Number(value, 0, MaxRepeat);
            // Number lets the whole range from 0 through, and this closes the gap in it: 0 turns
            // the series off, but a count from 1 to just below LeakMinimumLoads is refused.
            if (!repeat || (*repeat != 0 && *repeat < LeakMinimumLoads))
            {
                error = L"--repeat takes 0 (no leak check) or a count from " + std::to_wstring(LeakMinimumLoads) +
                        L" to " + std::to_wstring(MaxRepeat);
                return std::nullopt;
            }
            options.repeat = static_cast<int>(*repeat);
        }
        else if (argument == L"--only" || argument == L"--skip")
        {
            // CheckIds has already filled in `error` when it returns nothing.
            auto ids = CheckIds(value, error);
            if (!ids)
                return std::nullopt;
            auto& into = argument == L"--only" ? options.report.only : options.report.skip;
            // Adds to the list, so --only or --skip given twice counts with both lists, whereas a
            // second --json, --junit, --timeout or --repeat replaces the first.
            into.insert(into.end(), ids->begin(), ids->end());
        }
        else
            (argument == L"--json" ? options.jsonFile : options.junitFile) = value;
    }
    // Reached with no library named, whether or not options were given. `error` is left as it came
    // in, which sets this case apart from the ones that explain themselves.
    if (options.libraries.empty())
        return std::nullopt;
    return options;
}

void PrintUsage()
{
    // The two lines with limits are formatted from the constants of the leak check, so the help
    // follows when those change. They are the middle of a sentence that begins under --repeat, so
    // they have to be written at that place. The size passed to swprintf counts characters, not
    // bytes.
    wchar_t memory[160];
    std::swprintf(memory, std::size(memory),
                  L"                     of the loads to the last, its private memory grows by more than %.0f KiB",
                  LeakKiBPerLoad);
    wchar_t handles[160];
    std::swprintf(handles, std::size(handles),
                  L"                     per load or its open handles by more than %.2f per load", LeakHandlesPerLoad);
    WriteLine(L"Usage: KorvaneCheck [options] <library.dll>...");
    WriteLine(L"       KorvaneCheck --help | -h | /?    this text");
    WriteLine(L"       KorvaneCheck --version           the checker's version and the contract's");
    WriteLine(L"       KorvaneCheck --list-checks       every check: its id, group and expectation");
    WriteLine(L"Calls each library's GetMyText as Korvane does, with a table of inputs, and checks that it keeps");
    WriteLine(L"the contract of docs/plugin-contract.md. Each input's load, call, release and unload runs in a");
    WriteLine(L"process of its own, so a library that hangs or ends the process is reported too. Prints the");
    WriteLine(L"failures and warnings and one summary line per library.");
    WriteLine(L"  --verbose, -v      prints every check, the answers and each retried start of a process");
    WriteLine(L"  --only IDS         makes only the checks of a comma-separated list of ids (--list-checks)");
    WriteLine(L"  --skip IDS         leaves out the checks of the list");
    WriteLine(L"  --strict           counts warnings as failures");
    WriteLine(L"  --json FILE        writes the results to FILE as JSON (UTF-8): one object per library");
    WriteLine(L"  --junit FILE       writes the results to FILE as JUnit XML (UTF-8): one test case per check");
    WriteLine(L"                     and round");
    WriteLine(L"  --timeout SECONDS  the longest a load, a call of GetMyText, a release or an unload may take");
    WriteLine(L"                     before the library is reported as hanging (default 10)");
    WriteLine(L"  --repeat N         loads, calls, releases and unloads the library N times in one process");
    WriteLine(L"                     (default 200; 0 turns this off) and fails it when, from the first tenth");
    WriteLine(memory);
    WriteLine(handles);
    WriteLine(L"Exit code, the worst of all libraries: 0 when every check holds; 1 when one fails, also when");
    WriteLine(L"Korvane could not load the file at all (a 32-bit library, say); 2 when the checker could not check");
    WriteLine(L"(a wrong command line, no such file, or a failure of its own).");
}

// Goes through the catalogue twice, because the column widths must be known before the first line
// is written.
void PrintCatalogue()
{
    std::size_t keyWidth = 0;
    std::size_t groupWidth = 0;
    for (const CheckInfo& info : Catalogue())
    {
        keyWidth = std::max(keyWidth, info.key.size());
        groupWidth = std::max(groupWidth, info.group.size());
    }
    for (const CheckInfo& info : Catalogue())
    {
        std::wstring line(info.key);
        // Pads up to the next column with two spaces between. With a longest key of 14 and a
        // longest group of 6, the group starts at column 16 and the expectation at 24. No text is
        // cut, since the widths are the maxima.
        line.resize(keyWidth + 2, L' ');
        line += info.group;
        line.resize(keyWidth + 2 + groupWidth + 2, L' ');
        WriteLine(line + std::wstring(info.expectation));
    }
}

void PrintVersion()
{
    // The checker's version is joined to its neighbours at compile time and so has to be a string
    // literal, while the contract's version is a number and is converted.
    WriteLine(L"KorvaneCheck " KORVANE_CHECKER_VERSION L", checks the library contract version " +
              std::to_wstring(KORVANE_CONTRACT_VERSION));
}

} // namespace korvane::tools
