// The checker's command line: what each command line gives, compared with the defaults in every field
// (so an option changes its own field and leaves the rest alone), what each bad one is refused with,
// and every option of the table reachable by its name and its alias.

#include "tools/KorvaneCheck/parent/Options.h"

#include "runtime/win32/TextEncoding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace korvane::tools
{
namespace
{

// Every field of the options as text, one a line, so that a difference shows which field it is.
std::wstring Describe(const Options& o)
{
    const auto list = [](const auto& items, const auto& text) {
        std::wstring joined;
        for (const auto& item : items)
            joined += (joined.empty() ? L"" : L",") + std::wstring(text(item));
        return joined;
    };
    const auto same = [](const std::wstring& s) { return s; };
    const auto key = [](CheckId id) { return InfoOf(id).key; };
    return L"request " + std::to_wstring(static_cast<int>(o.request)) + L"\nlibraries " + list(o.libraries, same) +
           L"\nverbose " + std::to_wstring(o.report.verbose) + L"\nstrict " + std::to_wstring(o.report.strict) +
           L"\nonly " + list(o.report.only, key) + L"\nskip " + list(o.report.skip, key) + L"\njson " + o.jsonFile +
           L"\njunit " + o.junitFile + L"\ntimeout " + std::to_wstring(o.timeoutSeconds) + L"\nrepeat " +
           std::to_wstring(o.repeat) + L"\nseed " + (o.seed ? std::to_wstring(*o.seed) : L"none") + L"\ngenerated " +
           std::to_wstring(o.generated) + L"\nfailing " + AllocationFailureText(o.failing) + L"\nrounds " +
           std::to_wstring(o.rounds.size()) + L":" + list(o.rounds, same) + L"\ninput " + o.inputFile + L"\ndumps " +
           o.dumpFolder;
}

// ParseOptions on the arguments after the program's name.
std::optional<Options> Parse(std::vector<std::wstring> arguments, std::wstring& error)
{
    arguments.insert(arguments.begin(), L"KorvaneCheck.exe");
    std::vector<wchar_t*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::wstring& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return ParseOptions(static_cast<int>(arguments.size()), argv.data(), error);
}

std::string Line(const std::vector<std::wstring>& arguments)
{
    std::wstring line;
    for (const std::wstring& argument : arguments)
        line += L" [" + argument + L"]";
    return runtime::ToUtf8(line);
}

TEST(Options, CommandLinesGiveTheirOptions)
{
    using R = Options::Request;
    struct Case
    {
        std::vector<std::wstring> arguments;
        void (*change)(Options&); // what the command line changes in the defaults with the library a.dll
    };
    const Case cases[] = {
        {{L"a.dll"}, [](Options&) {}},
        {{L"b.dll", L"a.dll", L"b.dll"},
         [](Options& o) {
             o.libraries = {L"b.dll", L"a.dll", L"b.dll"};
         }},
        // Options and libraries in any order.
        {{L"--strict", L"a.dll", L"--timeout", L"5", L"b.dll", L"-v"},
         [](Options& o) {
             o.libraries = {L"a.dll", L"b.dll"};
             o.report.strict = true;
             o.timeoutSeconds = 5;
             o.report.verbose = true;
         }},
        {{L"a.dll", L"--verbose"}, [](Options& o) { o.report.verbose = true; }},
        {{L"a.dll", L"-v"}, [](Options& o) { o.report.verbose = true; }},
        // The bounds of each number.
        {{L"--timeout", L"1", L"a.dll"}, [](Options& o) { o.timeoutSeconds = 1; }},
        {{L"--timeout", L"86400", L"a.dll"}, [](Options& o) { o.timeoutSeconds = 86400; }},
        {{L"--repeat", L"0", L"a.dll"}, [](Options& o) { o.repeat = 0; }},
        {{L"--repeat", L"10", L"a.dll"}, [](Options& o) { o.repeat = 10; }},
        {{L"--repeat", L"100000", L"a.dll"}, [](Options& o) { o.repeat = 100000; }},
        {{L"--seed", L"0", L"a.dll"}, [](Options& o) { o.seed = 0; }},
        {{L"--seed", L"4294967295", L"a.dll"}, [](Options& o) { o.seed = UINT32_MAX; }},
        {{L"--generated", L"0", L"a.dll"}, [](Options& o) { o.generated = 0; }},
        {{L"--generated", L"10000", L"a.dll"}, [](Options& o) { o.generated = 10000; }},
        {{L"--fail-alloc", L"none", L"a.dll"},
         [](Options& o) {
             o.failing = {AllocationFailure::Which::None, 0};
         }},
        {{L"--fail-alloc", L"every", L"a.dll"},
         [](Options& o) {
             o.failing = {AllocationFailure::Which::Every, 0};
         }},
        {{L"--fail-alloc", L"1000000", L"a.dll"},
         [](Options& o) {
             o.failing = {AllocationFailure::Which::Nth, 1000000};
         }},
        // Lists of check ids; a list given twice adds up.
        {{L"--only", L"no-fault,size-header", L"a.dll"},
         [](Options& o) {
             o.report.only = {CheckId::NoFault, CheckId::SizeHeader};
         }},
        {{L"--only", L"no-fault", L"--only", L"loads", L"--skip", L"no-memory-leak", L"a.dll"},
         [](Options& o) {
             o.report.only = {CheckId::NoFault, CheckId::Loads};
             o.report.skip = {CheckId::NoMemoryLeak};
         }},
        {{L"--rounds", L"ascii,leaks", L"a.dll"},
         [](Options& o) {
             o.rounds = {L"ascii", L"leaks"};
         }},
        {{L"--json", L"r.json", L"--junit", L"r.xml", L"--input-file", L"in put.txt", L"--dump-dir", L"C:\\d\\",
          L"a.dll"},
         [](Options& o) {
             o.jsonFile = L"r.json";
             o.junitFile = L"r.xml";
             o.inputFile = L"in put.txt";
             o.dumpFolder = L"C:\\d\\";
         }},
        // A value is the next word, whatever it looks like; the last of an option given twice counts.
        {{L"--json", L"--strict", L"a.dll"}, [](Options& o) { o.jsonFile = L"--strict"; }},
        {{L"--timeout", L"5", L"--timeout", L"7", L"a.dll"}, [](Options& o) { o.timeoutSeconds = 7; }},
        // A word with one dash is a library's name, not an option.
        {{L"-x.dll"}, [](Options& o) { o.libraries = {L"-x.dll"}; }},
        // A request ends the command line: nothing after it is read, nor need a library come.
        {{L"--help"},
         [](Options& o) {
             o.libraries = {};
             o.request = R::Help;
         }},
        {{L"-h", L"--timeout", L"0"},
         [](Options& o) {
             o.libraries = {};
             o.request = R::Help;
         }},
        {{L"a.dll", L"--strict", L"/?"},
         [](Options& o) {
             o.report.strict = true;
             o.request = R::Help;
         }},
        {{L"--version", L"--nonsense"},
         [](Options& o) {
             o.libraries = {};
             o.request = R::Version;
         }},
        {{L"--list-checks"},
         [](Options& o) {
             o.libraries = {};
             o.request = R::ListChecks;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Line(c.arguments));
        std::wstring error;
        const auto parsed = Parse(c.arguments, error);
        ASSERT_TRUE(parsed.has_value()) << runtime::ToUtf8(error);
        Options expected;
        expected.libraries = {L"a.dll"};
        c.change(expected);
        EXPECT_EQ(Describe(*parsed), Describe(expected));
        EXPECT_EQ(error, L"");
    }
}

TEST(Options, BadCommandLinesAreRefusedWithTheirReason)
{
    const std::wstring timeout = L"--timeout takes whole seconds from 1 to 86400";
    const std::wstring repeat = L"--repeat takes 0 (no leak check) or a count from 10 to 100000";
    const std::wstring seed = L"--seed takes a whole number from 0 to 4294967295";
    const std::wstring generated = L"--generated takes a count from 0 to 10000";
    const std::wstring failAlloc = L"--fail-alloc takes first, every, none or the number of the call that fails";
    struct Case
    {
        std::vector<std::wstring> arguments;
        std::wstring error;
    };
    const Case cases[] = {
        // No library: the usage text says what is missing, there is nothing more to say.
        {{}, L""},
        {{L"--strict", L"--timeout", L"5"}, L""},
        {{L"--timeout", L"0", L"a.dll"}, timeout},
        {{L"--timeout", L"86401", L"a.dll"}, timeout},
        {{L"--timeout", L"-5", L"a.dll"}, timeout},
        {{L"--timeout", L"5s", L"a.dll"}, timeout},
        {{L"--timeout", L"", L"a.dll"}, timeout},
        {{L"--repeat", L"5", L"a.dll"}, repeat},
        {{L"--repeat", L"9", L"a.dll"}, repeat},
        {{L"--repeat", L"100001", L"a.dll"}, repeat},
        {{L"--repeat", L"ten", L"a.dll"}, repeat},
        {{L"--seed", L"-1", L"a.dll"}, seed},
        {{L"--seed", L"4294967296", L"a.dll"}, seed},
        {{L"--seed", L"99999999999999999999", L"a.dll"}, seed},
        {{L"--generated", L"10001", L"a.dll"}, generated},
        {{L"--fail-alloc", L"0", L"a.dll"}, failAlloc},
        {{L"--fail-alloc", L"sometimes", L"a.dll"}, failAlloc},
        {{L"--only", L"nonsense", L"a.dll"}, L"no check has the id \"nonsense\" (--list-checks lists them)"},
        {{L"--skip", L"no-fault,No-Fault", L"a.dll"}, L"no check has the id \"No-Fault\" (--list-checks lists them)"},
        {{L"--only", L"no-fault,", L"a.dll"}, L"no check has the id \"\" (--list-checks lists them)"},
        {{L"--only", L"", L"a.dll"}, L"no check has the id \"\" (--list-checks lists them)"},
        {{L"a.dll", L"--frobnicate"}, L"unknown option --frobnicate"},
        {{L"a.dll", L"--Verbose"}, L"unknown option --Verbose"},
        {{L"a.dll", L"--"}, L"unknown option --"},
        {{L"a.dll", L"--timeout"}, L"missing value after --timeout"},
        {{L"a.dll", L"--only"}, L"missing value after --only"},
        // The first bad option is the one reported, and a request after it is not reached.
        {{L"--timeout", L"0", L"--repeat", L"5", L"a.dll"}, timeout},
        {{L"--frobnicate", L"--help"}, L"unknown option --frobnicate"},
        // An empty file or folder name is no name.
        {{L"--json", L"", L"a.dll"}, L"an empty FILE after --json"},
        {{L"--junit", L"", L"a.dll"}, L"an empty FILE after --junit"},
        {{L"--input-file", L"", L"a.dll"}, L"an empty FILE after --input-file"},
        {{L"--dump-dir", L"", L"a.dll"}, L"an empty FOLDER after --dump-dir"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Line(c.arguments));
        std::wstring error;
        const auto parsed = Parse(c.arguments, error);
        EXPECT_FALSE(parsed.has_value()) << runtime::ToUtf8(Describe(*parsed));
        EXPECT_EQ(error, c.error);
    }
}

// A value for each option of the table that is not its default. An option added to the table without a
// sample here fails the test below, so none goes untried.
struct Sample
{
    std::wstring_view name;
    const wchar_t* value; // null for a switch
};
constexpr Sample samples[] = {
    {L"--verbose", nullptr},      {L"--only", L"no-fault"},  {L"--skip", L"loads"},   {L"--strict", nullptr},
    {L"--json", L"r.json"},       {L"--junit", L"r.xml"},    {L"--timeout", L"3"},    {L"--repeat", L"0"},
    {L"--generated", L"2"},       {L"--seed", L"7"},         {L"--fail-alloc", L"2"}, {L"--rounds", L"ascii"},
    {L"--input-file", L"in.txt"}, {L"--dump-dir", L"dumps"},
};

TEST(Options, EveryOptionOfTheTableIsTakenByNameAndAlias)
{
    std::wstring error;
    const auto defaults = Parse({L"a.dll"}, error);
    ASSERT_TRUE(defaults.has_value());
    for (const OptionInfo& option : OptionTable())
    {
        SCOPED_TRACE(runtime::ToUtf8(option.name));
        const Sample* sample = nullptr;
        for (const Sample& s : samples)
            if (s.name == option.name)
                sample = &s;
        ASSERT_NE(sample, nullptr) << "no sample value for this option";
        ASSERT_EQ(sample->value == nullptr, option.value.empty()) << "a switch takes no value, an option one";
        std::vector<std::wstring> arguments = {L"a.dll", std::wstring(option.name)};
        if (sample->value != nullptr)
            arguments.emplace_back(sample->value);
        const auto parsed = Parse(arguments, error);
        ASSERT_TRUE(parsed.has_value()) << runtime::ToUtf8(error);
        EXPECT_NE(Describe(*parsed), Describe(*defaults)) << "the option changed nothing";
        if (!option.alias.empty())
        {
            arguments[1] = option.alias;
            const auto byAlias = Parse(arguments, error);
            ASSERT_TRUE(byAlias.has_value()) << runtime::ToUtf8(error);
            EXPECT_EQ(Describe(*byAlias), Describe(*parsed));
        }
    }
}

// The usage text prints each default as the table's defaultText makes it. Given back as the option's
// value, that text must be taken and mean the default, so that the usage never shows a default the
// command line refuses or reads otherwise. The seed's default is none: it is said in words.
TEST(Options, TheUsageTextsDefaultsAreValuesThatGiveTheDefaults)
{
    const Options defaults;
    std::wstring error;
    const auto given = Parse({L"a.dll"}, error);
    ASSERT_TRUE(given.has_value());
    for (const OptionInfo& option : OptionTable())
    {
        if (option.defaultText == nullptr || option.name == L"--seed")
            continue;
        const std::wstring text = option.defaultText(defaults);
        SCOPED_TRACE(runtime::ToUtf8(std::wstring(option.name) + L" " + text));
        const auto parsed = Parse({L"a.dll", std::wstring(option.name), text}, error);
        ASSERT_TRUE(parsed.has_value()) << runtime::ToUtf8(error);
        EXPECT_EQ(Describe(*parsed), Describe(*given));
    }
}

} // namespace
} // namespace korvane::tools
