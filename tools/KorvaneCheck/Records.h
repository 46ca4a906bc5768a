#pragma once
// What a child process of the checker tells its parent: one line of UTF-8 per record, written to a
// file that the parent hands down and reads once the child has ended. A record written is on its way
// even if the library ends the process a moment later, so the parent knows how far the child got.

#include "tools/KorvaneCheck/Finding.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace korvane::tools
{

enum class RecordKind : char
{
    Result = 'R',      // a finding: "<check id> TAB <status> TAB <subject> TAB <expected> TAB <found>"
    Note = 'N',        // a detail that is no check, printed when verbose
    Remark = 'M',      // a line that is no check, printed in any case
    Stage = 'S',       // the step the child starts now: "load", "call", ... and the load's number in a series
    End = 'E',         // the round came to its end: "<RoundEnd> <load error>"
    Abort = 'A',       // abort() was called (SIGABRT)
    Unhandled = 'X',   // an exception nobody handled: "<code> <address> <module> <thread>"
    ThreadEnded = 'T', // the thread that ran the round ended in the middle: "<how> <exit code>"
    CannotCheck = 'C', // the child could not check: why
};

struct Record
{
    RecordKind kind;
    std::wstring text;
};

// Child: from now on records go to `file` (an inherited handle); before, they go nowhere.
void OpenRecords(HANDLE file) noexcept;

// Child: writes one record; line breaks in `text` become spaces. Safe from any thread.
void WriteRecord(RecordKind kind, std::wstring_view text);

// Child: the same for exception handlers and signal handlers: `text` is ASCII, nothing is allocated.
void WriteRecordFromHandler(RecordKind kind, const char* text) noexcept;

// Child: writes a finding as a Result record.
void WriteFinding(const Finding& finding);

// Parent: the finding a Result record holds; nothing for a record of another kind or a check id
// this checker does not know.
std::optional<Finding> FindingOf(const Record& record);

// Parent: the records in what a child wrote, in order; a line cut short by the child's end is dropped.
std::vector<Record> ParseRecords(std::string_view written);

} // namespace korvane::tools
