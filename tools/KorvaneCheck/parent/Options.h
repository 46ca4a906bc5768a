#pragma once
// The checker's command line: KorvaneCheck [options] LIBRARY.dll..., or KorvaneCheck --help (-h, /?),
// --version or --list-checks.

#include "tools/KorvaneCheck/shared/Report.h"

#include <optional>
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
    std::vector<std::wstring> libraries;
    ReportSettings report;
    std::wstring jsonFile;  // where to write the results as JSON, if anywhere
    std::wstring junitFile; // and as JUnit XML
    unsigned long timeoutSeconds = 10;
    int repeat = 200; // loads in the series that looks for leaks; 0 for none
};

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
