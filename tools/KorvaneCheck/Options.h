#pragma once
// The checker's command line: KorvaneCheck [--timeout SECONDS] [--repeat N] <library.dll>, or
// KorvaneCheck --help (-h, /?) or --version.

#include <optional>
#include <string>

namespace korvane::tools
{

struct Options
{
    enum class Request
    {
        Check,
        Help,
        Version,
    };
    Request request = Request::Check;
    std::wstring library;
    unsigned long timeoutSeconds = 10;
    int repeat = 200; // loads in the series that looks for leaks; 0 for none
};

// The options of a command line, or nothing (with `error` saying why, empty when there was no
// argument at all) when it is not one the checker takes.
std::optional<Options> ParseOptions(int argc, wchar_t* argv[], std::wstring& error);

// Prints the usage text.
void PrintUsage();

// Prints the checker's version and the version of the contract it checks.
void PrintVersion();

} // namespace korvane::tools
