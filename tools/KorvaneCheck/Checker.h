#pragma once
// The parent's side of a check: the library's imports, one child process per input, the series of
// loads that looks for leaks, and the summary.

namespace korvane::tools
{

struct Options;

inline constexpr int AllHold = 0;
inline constexpr int SomeFail = 1;
inline constexpr int CannotRun = 2;

// Checks the library `options.library` (a full path to an existing file); returns the exit code.
int CheckLibrary(const Options& options);

} // namespace korvane::tools
