#pragma once
// What the parent makes of a child process once it has ended: the child's lines go into the report
// in order, and one more check says whether the library let the round come to its end, and if not,
// what it did (never returned, ended the process, failed fast, called abort(), overflowed its stack,
// ended its thread) and where.

#include "tools/KorvaneCheck/shared/RoundEnd.h"

#include <optional>
#include <string>
#include <string_view>

namespace korvane::tools
{

struct ChildEnd;
class ConsoleReport;

struct ChildOutcome
{
    bool ended = false;       // the round came to its end (the child wrote its End record)
    bool hungLoading = false; // the library's load did not end within the time limit
    RoundResult result;
    std::optional<std::wstring> cannotCheck; // the child could not check at all: why
};

// Relays `end`'s lines into `report` and adds the check "process goes on". `input` names the input
// for the report ("the input \"ASCII\""); `timeoutSeconds` is the limit the child ran under.
ChildOutcome ReportChild(const ChildEnd& end, std::wstring_view input, unsigned long timeoutSeconds,
                         ConsoleReport& report);

} // namespace korvane::tools
