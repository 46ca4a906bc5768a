#pragma once
// One round of the check: Korvane's session for one press of its button (load the library, call
// GetMyText with one input, take the answer over and release it, unload the library), watched step by
// step, then a look for what the library left behind. The checks of each step are in checks/. It runs
// in a child process of the checker (ChildProcess.h), whose parent reports it when the library ends
// that process or never returns.

#include <string>

#include <windows.h>

namespace korvane::tools
{

struct CheckInput;
class Report;

enum class RoundEnd
{
    Completed,
    NotLoaded, // the load failed with RoundResult::loadError
    NoExport,  // loaded, but there is no GetMyText
};

struct RoundResult
{
    RoundEnd end;
    unsigned long loadError = 0;
};

// `libraryPath` must be a full path: the library's own folder is searched for what it imports, and
// the same path tells afterwards whether the library is still loaded. Writes a Stage record as each
// step starts.
RoundResult CheckRound(const std::wstring& libraryPath, const CheckInput& input, Report& report);

} // namespace korvane::tools
