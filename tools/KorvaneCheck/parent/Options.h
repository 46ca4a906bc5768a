#pragma once
// The checker's command line: KorvaneCheck [options] LIBRARY.dll..., or KorvaneCheck --help (-h, /?),
// --version or --list-checks. Every option is one entry of one table, which the parser and the usage
// text both read, the defaults included.

#include "tools/KorvaneCheck/parent/ConsoleReport.h"
#include "tools/KorvaneCheck/shared/AllocationFailure.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane::tools
{

struct Options
{
    enum class Request
    {
        Check,
        Help,
        Version,
        ListChecks,
    };
    Request request = Request::Check;
    std::vector<std::wstring> libraries; // as given on the command line
    ReportSettings report;
    std::wstring jsonFile;  // where to write the results as JSON, if anywhere
    std::wstring junitFile; // and as JUnit XML
    unsigned long timeoutSeconds = 10;
    int repeat = 200;                  // loads in the series that looks for leaks; 0 for none
    std::optional<std::uint32_t> seed; // of the generated inputs; nothing: one from the clock
    unsigned generated = 16;           // how many inputs are generated
    AllocationFailure failing{AllocationFailure::Which::First, 0};
    std::vector<std::wstring> rounds; // the keys of the rounds to run; empty: all
    std::wstring inputFile;           // the one input, read from this file (a rerun of a generated one)
    std::wstring dumpFolder;          // where dumps of faults and hangs go; empty: none are written
};

// One option of the table.
struct OptionInfo
{
    std::wstring_view name;  // "--timeout"
    std::wstring_view alias; // "-v", or empty
    std::wstring_view value; // what it takes, "SECONDS", or empty for a switch
    std::wstring_view help;  // what it does, one sentence
    // The default as the usage text prints it; null for none.
    std::wstring (*defaultText)(const Options& defaults);
    // Applies the option with `value` (null for a switch); false, with `error` set, when it does not take it.
    bool (*apply)(Options& options, const wchar_t* value, std::wstring& error);
};

std::span<const OptionInfo> OptionTable();

// The options of a command line, or nothing (with `error` saying why, empty when there was no
// argument at all) when it is not one the checker takes.
std::optional<Options> ParseOptions(int argc, wchar_t* argv[], std::wstring& error);

// Prints the usage text.
void PrintUsage();

// Prints the catalogue of checks: id, group and expectation.
void PrintCatalogue();

// Prints the checker's version and the version of the contract it checks.
void PrintVersion();

} // namespace korvane::tools
