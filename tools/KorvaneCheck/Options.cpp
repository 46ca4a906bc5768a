/*
 * Turns the command line into an Options value in one pass from left to right, and prints the help
 * and version texts. The first argument that is wrong ends the pass with a message in `error`, and
 * a request for help or the version ends it at once with success, so what stands behind either is
 * not looked at. The limits on leaks come from LeakCheck.h, so that the parser and the usage text
 * agree with the check itself.
 */
#include "tools/KorvaneCheck/Options.h"

#include "tools/KorvaneCheck/ConsoleText.h"
#include "tools/KorvaneCheck/LeakCheck.h"

#include <korvane_plugin.h>

#include <cwchar>
#include <iterator>
#include <string_view>

namespace korvane::tools
{
namespace
{

constexpr unsigned long MaxTimeoutSeconds = 24 * 60 * 60;
constexpr unsigned long MaxRepeat = 100000;

// A whole number from `low` to `high`, or nothing.
std::optional<unsigned long> Number(const wchar_t* text, unsigned long low, unsigned long high)
{
    wchar_t* end = nullptr;
    const unsigned long value = std::wcstoul(text, &end, 10);
    // `end == text` means no digits at all, and a character left at `end` refuses "10s". The minus
    // sign needs its own test because wcstoul accepts it and negates the value as unsigned. A
    // number too large comes back as ULONG_MAX, which is above both limits used here.
    if (end == text || *end != L'\0' || text[0] == L'-' || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<Options> ParseOptions(int argc, wchar_t* argv[], std::wstring& error)
{
    Options options;
    bool haveLibrary = false;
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
        if (argument == L"--timeout" || argument == L"--repeat")
        {
            if (i + 1 == argc)
            {
                error = L"missing value after " + std::wstring(argument);
                return std::nullopt;
            }
            // Takes the next argument whatever it looks like and moves `i` past it, so in
            // "--timeout --repeat 5" the value is "--repeat", which Number refuses. An option
            // given twice keeps its last value.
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
            else
            {
                const auto repeat = Number(value, 0, MaxRepeat);
                // Number alone cannot express this range, which has a gap: 0 turns the series off,
                // and the counts from 1 up to just below LeakMinimumLoads are refused.
                if (!repeat || (*repeat != 0 && *repeat < LeakMinimumLoads))
                {
                    error = L"--repeat takes 0 (no leak check) or a count from " + std::to_wstring(LeakMinimumLoads) +
                            L" to " + std::to_wstring(MaxRepeat);
                    return std::nullopt;
                }
                options.repeat = static_cast<int>(*repeat);
            }
        }
        else if (argument.substr(0, 2) == L"--")
        {
            error = L"unknown option " + std::wstring(argument);
            return std::nullopt;
        }
        else if (haveLibrary)
        {
            error = L"one library at a time";
            return std::nullopt;
        }
        else
        {
            options.library = argument;
            haveLibrary = true;
        }
    }
    // Leaves `error` as the caller passed it, so it must come in empty for the caller to tell a
    // missing library from a wrong argument. "--timeout 5" alone ends here as well.
    if (!haveLibrary)
        return std::nullopt;
    return options;
}

void PrintUsage()
{
    wchar_t memory[160];
    // These two lines are built first because they carry limits from LeakCheck.h; each buffer must
    // hold its whole line and the NUL.
    std::swprintf(memory, std::size(memory),
                  L"                     of the loads to the last, its private memory grows by more than %.0f KiB",
                  LeakKiBPerLoad);
    wchar_t handles[160];
    std::swprintf(handles, std::size(handles),
                  L"                     per load or its open handles by more than %.2f per load", LeakHandlesPerLoad);
    WriteLine(L"Usage: KorvaneCheck [--timeout SECONDS] [--repeat N] <library.dll>");
    WriteLine(L"       KorvaneCheck --help | -h | /?    this text");
    WriteLine(L"       KorvaneCheck --version           the checker's version and the contract's");
    WriteLine(L"Calls the library's GetMyText as Korvane does, with a table of inputs, and checks that it keeps");
    WriteLine(L"the contract of docs/plugin-contract.md. Each input's load, call, release and unload runs in a");
    WriteLine(L"process of its own, so a library that hangs or ends the process is reported too.");
    WriteLine(L"  --timeout SECONDS  the longest a load, a call of GetMyText, a release or an unload may take");
    WriteLine(L"                     before the library is reported as hanging (default 10)");
    WriteLine(L"  --repeat N         loads, calls, releases and unloads the library N times in one process");
    WriteLine(L"                     (default 200; 0 turns this off) and fails it when, from the first tenth");
    WriteLine(memory);
    WriteLine(handles);
    WriteLine(L"Exit code: 0 when every check holds, 1 when one fails, 2 when the check could not run.");
}

void PrintVersion()
{
    // The checker's version is joined to the texts around it at compile time, so its macro must
    // expand to a string literal, while the contract's version must be a number.
    WriteLine(L"KorvaneCheck " KORVANE_CHECKER_VERSION L", checks the library contract version " +
              std::to_wstring(KORVANE_CONTRACT_VERSION));
}

} // namespace korvane::tools
