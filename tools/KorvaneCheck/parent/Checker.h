#pragma once
// The parent's side of a check: the library's imports, one child process per input, the series of
// loads that looks for leaks, and the summary.

#include "tools/KorvaneCheck/parent/ConsoleReport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::tools
{

struct Options;

inline constexpr int AllHold = 0;
inline constexpr int SomeFail = 1;
inline constexpr int CannotRun = 2;

// What the check of one library came to, for the result files.
struct LibraryResult
{
    std::wstring path;      // as the command line gave it
    std::uint32_t seed = 0; // of the generated inputs
    int exitCode = AllHold;
    std::optional<std::wstring> cannotCheck; // why the checker could not check, when it could not
    std::vector<RoundFinding> findings;
    std::vector<CheckId> skipped;
    std::vector<NotRunCheck> notRun; // asked for, but not made
    bool strict = false;
};

// Checks the library at `path` as `options` ask, printing as it goes; `given` is the path as the command
// line gave it, for the report; `seed` the seed of the generated inputs.
LibraryResult CheckLibrary(const Options& options, const std::wstring& path, const std::wstring& given,
                           std::uint32_t seed);

} // namespace korvane::tools
