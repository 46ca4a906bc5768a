#pragma once
// One round of the check: load the library, call GetMyText with one input, take the answer over
// and release it, unload the library; everything Korvane does at one press of its button.

#include <string>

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
// the same path tells afterwards whether the library is still loaded.
RoundResult CheckRound(const std::wstring& libraryPath, const CheckInput& input, Report& report);

// Whether a load error means that the file is no 64-bit library at all.
bool IsNoLibrary(unsigned long loadError) noexcept;

} // namespace korvane::tools
