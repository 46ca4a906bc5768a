#pragma once
// One round of the check: load the library, call GetMyText with one input, take the answer over
// and release it, unload the library (everything Korvane does at one press of its button), then look
// for what the library left behind. The round takes the steps; the checks of each step are in
// checks/. It runs in a child process of the checker (ChildProcess.h), whose
// parent reports it when the library ends that process or never returns.

#include <string>

#include <windows.h>

namespace korvane::tools
{

struct CheckInput;
class Report;

// How Korvane's search finds a library beside Korvane.exe and what the library imports: the
// library's own folder, then System32; never the current directory or PATH.
constexpr DWORD KorvaneSearch = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;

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
