#include "tools/KorvaneCheck/parent/Options.h"

#include "tools/KorvaneCheck/shared/ConsoleText.h"
#include "tools/KorvaneCheck/shared/LeakSeries.h"

#include <korvane_plugin.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string_view>

namespace korvane::tools
{
namespace
{

constexpr unsigned long MaxTimeoutSeconds = 24 * 60 * 60;
constexpr unsigned long MaxRepeat = 100000;
constexpr unsigned long MaxGenerated = 10000;

// A whole number from `low` to `high`, or nothing. Read as 64 bits: a 32-bit read would clamp a number
// past 4294967295 to 4294967295 and take it for --seed.
std::optional<unsigned long> Number(const wchar_t* text, unsigned long low, unsigned long high)
{
    wchar_t* end = nullptr;
    const unsigned long long value = std::wcstoull(text, &end, 10);
    if (end == text || *end != L'\0' || text[0] == L'-' || value < low || value > high)
        return std::nullopt;
    return static_cast<unsigned long>(value);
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

namespace
{

template <typename Value> std::wstring Text(Value value)
{
    return std::to_wstring(value);
}

bool Timeout(Options& options, const wchar_t* value, std::wstring& error)
{
    const auto seconds = Number(value, 1, MaxTimeoutSeconds);
    if (!seconds)
    {
        error = L"--timeout takes whole seconds from 1 to " + std::to_wstring(MaxTimeoutSeconds);
        return false;
    }
    options.timeoutSeconds = *seconds;
    return true;
}

bool Repeat(Options& options, const wchar_t* value, std::wstring& error)
{
    const auto repeat = Number(value, 0, MaxRepeat);
    if (!repeat || (*repeat != 0 && *repeat < LeakMinimumLoads))
    {
        error = L"--repeat takes 0 (no leak check) or a count from " + std::to_wstring(LeakMinimumLoads) + L" to " +
                std::to_wstring(MaxRepeat);
        return false;
    }
    options.repeat = static_cast<int>(*repeat);
    return true;
}

bool Seed(Options& options, const wchar_t* value, std::wstring& error)
{
    const auto seed = Number(value, 0, UINT32_MAX);
    if (!seed)
    {
        error = L"--seed takes a whole number from 0 to " + std::to_wstring(UINT32_MAX);
        return false;
    }
    options.seed = static_cast<std::uint32_t>(*seed);
    return true;
}

bool Generated(Options& options, const wchar_t* value, std::wstring& error)
{
    const auto count = Number(value, 0, MaxGenerated);
    if (!count)
    {
        error = L"--generated takes a count from 0 to " + std::to_wstring(MaxGenerated);
        return false;
    }
    options.generated = static_cast<unsigned>(*count);
    return true;
}

bool FailAllocations(Options& options, const wchar_t* value, std::wstring& error)
{
    const auto failing = ParseAllocationFailure(value);
    if (!failing)
    {
        error = L"--fail-alloc takes first, every, none or the number of the call that fails";
        return false;
    }
    options.failing = *failing;
    return true;
}

bool Checks(std::vector<CheckId>& into, const wchar_t* value, std::wstring& error)
{
    auto ids = CheckIds(value, error);
    if (!ids)
        return false;
    into.insert(into.end(), ids->begin(), ids->end());
    return true;
}

// The words of a comma-separated list.
std::vector<std::wstring> Words(std::wstring_view list)
{
    std::vector<std::wstring> words;
    for (std::size_t comma = list.find(L','); comma != std::wstring_view::npos; comma = list.find(L','))
    {
        words.emplace_back(list.substr(0, comma));
        list.remove_prefix(comma + 1);
    }
    words.emplace_back(list);
    return words;
}

constexpr OptionInfo options[] = {
    {L"--verbose",
     L"-v",
     {},
     L"prints every check, the answers and each retried start of a process",
     nullptr,
     [](Options& o, const wchar_t*, std::wstring&) { return o.report.verbose = true; }},
    {L"--only",
     {},
     L"IDS",
     L"makes only the checks of a comma-separated list of ids (--list-checks)",
     nullptr,
     [](Options& o, const wchar_t* v, std::wstring& e) { return Checks(o.report.only, v, e); }},
    {L"--skip",
     {},
     L"IDS",
     L"leaves out the checks of the list",
     nullptr,
     [](Options& o, const wchar_t* v, std::wstring& e) { return Checks(o.report.skip, v, e); }},
    {L"--strict",
     {},
     {},
     L"counts warnings as failures",
     nullptr,
     [](Options& o, const wchar_t*, std::wstring&) { return o.report.strict = true; }},
    {L"--json",
     {},
     L"FILE",
     L"writes the results to FILE as JSON (UTF-8): one object per library",
     nullptr,
     [](Options& o, const wchar_t* v, std::wstring&) { return !(o.jsonFile = v).empty(); }},
    {L"--junit",
     {},
     L"FILE",
     L"writes the results to FILE as JUnit XML (UTF-8): a test case per check and round",
     nullptr,
     [](Options& o, const wchar_t* v, std::wstring&) { return !(o.junitFile = v).empty(); }},
    {L"--timeout",
     {},
     L"SECONDS",
     L"the longest a load, a call of GetMyText, a release or an unload may take before the library is reported "
     L"as hanging",
     [](const Options& d) { return Text(d.timeoutSeconds); },
     &Timeout},
    {L"--repeat",
     {},
     L"N",
     L"loads, calls, releases and unloads the library N times in one process and counts what each load leaves "
     L"behind (0 turns this off)",
     [](const Options& d) { return Text(d.repeat); },
     &Repeat},
    {L"--generated",
     {},
     L"N",
     L"calls it with N inputs more, made from the seed: unpaired surrogates, U+FFFE and U+FFFF, lengths around "
     L"page multiples, long texts",
     [](const Options& d) { return Text(d.generated); },
     &Generated},
    {L"--seed",
     {},
     L"N",
     L"the seed of the generated inputs, to make the same again (the summary prints it)",
     [](const Options&) { return std::wstring(L"one from the clock"); },
     &Seed},
    {L"--fail-alloc",
     {},
     L"WHICH",
     L"which calls of KorvaneAlloc fail in the round that checks how the library copes: first, every, none, or "
     L"the number of the call",
     [](const Options& d) { return AllocationFailureText(d.failing); },
     &FailAllocations},
    {L"--rounds",
     {},
     L"KEYS",
     L"runs only these rounds (comma-separated): empty, ascii, polish, pairs, unpaired, 1mib, alloc-fails, "
     L"generated, leaks",
     nullptr,
     [](Options& o, const wchar_t* v, std::wstring&) {
         o.rounds = Words(v);
         return true;
     }},
    {L"--input-file",
     {},
     L"FILE",
     L"calls it with the text in FILE (UTF-8 or UTF-16) as its only input: how a failure with a generated input "
     L"is run again",
     nullptr,
     [](Options& o, const wchar_t* v, std::wstring&) { return !(o.inputFile = v).empty(); }},
    {L"--dump-dir",
     {},
     L"FOLDER",
     L"writes a minidump of each fault and each hang into FOLDER",
     nullptr,
     [](Options& o, const wchar_t* v, std::wstring&) { return !(o.dumpFolder = v).empty(); }},
};

const OptionInfo* FindOption(std::wstring_view argument)
{
    for (const OptionInfo& option : options)
        if (option.name == argument || (!option.alias.empty() && option.alias == argument))
            return &option;
    return nullptr;
}

} // namespace

std::span<const OptionInfo> OptionTable()
{
    return options;
}

std::optional<Options> ParseOptions(int argc, wchar_t* argv[], std::wstring& error)
{
    Options parsed;
    for (int i = 1; i < argc; ++i)
    {
        const std::wstring_view argument = argv[i];
        if (argument == L"--help" || argument == L"-h" || argument == L"/?")
        {
            parsed.request = Options::Request::Help;
            return parsed;
        }
        if (argument == L"--version" || argument == L"--list-checks")
        {
            parsed.request = argument == L"--version" ? Options::Request::Version : Options::Request::ListChecks;
            return parsed;
        }
        const OptionInfo* const option = FindOption(argument);
        if (option == nullptr)
        {
            if (argument.substr(0, 2) == L"--")
            {
                error = L"unknown option " + std::wstring(argument);
                return std::nullopt;
            }
            parsed.libraries.emplace_back(argument);
            continue;
        }
        if (!option->value.empty() && i + 1 == argc)
        {
            error = L"missing value after " + std::wstring(argument);
            return std::nullopt;
        }
        if (!option->apply(parsed, option->value.empty() ? nullptr : argv[++i], error))
        {
            // The options that take a name refuse an empty one without a word of their own.
            if (error.empty())
                error = L"an empty " + std::wstring(option->value) + L" after " + std::wstring(argument);
            return std::nullopt;
        }
    }
    if (parsed.libraries.empty())
        return std::nullopt;
    return parsed;
}

void PrintUsage()
{
    WriteLine(L"Usage: KorvaneCheck [options] <library.dll>...");
    WriteLine(L"       KorvaneCheck --help | -h | /?    this text");
    WriteLine(L"       KorvaneCheck --version           the checker's version and the contract's");
    WriteLine(L"       KorvaneCheck --list-checks       every check: its id, group and expectation");
    WriteLine(L"Calls each library's GetMyText as Korvane does, with a table of inputs and more made from a seed,");
    WriteLine(L"and checks that it keeps the contract of docs/plugin-contract.md. Each round runs in a process of");
    WriteLine(L"its own, so a library that hangs or ends the process is reported too. Prints the failures and");
    WriteLine(L"warnings, each with the command that runs it again, and one summary line per library.");
    const Options defaults;
    constexpr std::size_t HelpColumn = 23;
    constexpr std::size_t Width = 100;
    for (const OptionInfo& option : options)
    {
        std::wstring head = L"  " + std::wstring(option.name);
        if (!option.alias.empty())
            head += L", " + std::wstring(option.alias);
        if (!option.value.empty())
            head += L" " + std::wstring(option.value);
        std::wstring help(option.help);
        if (option.defaultText != nullptr)
            help += L" (default " + option.defaultText(defaults) + L")";
        // The help wrapped at word boundaries into its column.
        std::wstring line = head.size() + 1 < HelpColumn ? head + std::wstring(HelpColumn - head.size(), L' ') : head;
        if (head.size() + 1 >= HelpColumn)
        {
            WriteLine(line);
            line.assign(HelpColumn, L' ');
        }
        for (std::size_t start = 0; start < help.size();)
        {
            std::size_t take = std::min(help.size() - start, Width - HelpColumn);
            if (start + take < help.size())
            {
                const std::size_t space = help.rfind(L' ', start + take);
                if (space != std::wstring::npos && space > start)
                    take = space - start;
            }
            WriteLine(line + help.substr(start, take));
            start += take;
            while (start < help.size() && help[start] == L' ')
                ++start;
            line.assign(HelpColumn, L' ');
        }
    }
    wchar_t limits[300];
    std::swprintf(limits, std::size(limits),
                  L"The leak series fails a library whose each load leaves on average more than %.0f bytes or %.2f "
                  L"blocks of the heaps,\n%.0f KiB of committed memory or %.0f KiB of address space, %.2f modules or "
                  L"%.2f handles behind.",
                  LeakHeapBytesPerLoad, LeakHeapBlocksPerLoad, LeakCommittedKiBPerLoad, LeakAddressSpaceKiBPerLoad,
                  LeakModulesPerLoad, LeakHandlesPerLoad);
    WriteLine(limits);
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
