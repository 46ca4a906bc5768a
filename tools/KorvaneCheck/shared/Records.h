#pragma once
// What a child process of the checker tells its parent: one line of UTF-8 per record, written to a
// file that the parent hands down and reads once the child has ended. A record written is on its way
// even if the library ends the process a moment later, so the parent knows how far the child got.
// Each kind of record is written and read by the pair of functions for it below, and nowhere else.

#include "tools/KorvaneCheck/shared/Finding.h"
#include "tools/KorvaneCheck/shared/RoundEnd.h"
#include "tools/KorvaneCheck/shared/Stage.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace korvane::tools
{

enum class RecordKind : char
{
    Result = 'R',      // a finding: "<check id> TAB <status> TAB <milliseconds> TAB <subject> TAB <found>"
    Note = 'N',        // a detail that is no check, printed when verbose
    Remark = 'M',      // a line that is no check, printed in any case
    Stage = 'S',       // the step the child starts now: "<stage key> [<load> <loads>]"
    End = 'E',         // the round came to its end: "<completed|not-loaded|no-export> <load error>"
    Abort = 'A',       // abort() was called (SIGABRT)
    Unhandled = 'X',   // an exception nobody handled: "<code> <address> <round|other> <module>"
    ThreadEnded = 'T', // the thread that ran the round ended in the middle: "<how> <exit code>"
    CannotCheck = 'C', // the child could not check: why
    Round = 'B',       // the findings that follow belong to a round of their own: "<key> TAB <input> TAB <heading>"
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

// Writes a finding as a Result record; its milliseconds are those since the last Stage or Round record.
void WriteFinding(const Finding& finding);

// The finding a Result record holds; nothing for a record of another kind or a check id this
// checker does not know. (So for each Of function below: nothing for a record of another kind.)
std::optional<Finding> FindingOf(const Record& record);

// The step of a round the child starts, and in the leak series the load's number.
struct StageRecord
{
    Stage stage = Stage::Load;
    unsigned long load = 0;
    unsigned long loads = 0; // 0 outside the leak series
};
void WriteStage(Stage stage, unsigned long load = 0, unsigned long loads = 0);
std::optional<StageRecord> StageOf(const Record& record);

// The round came to its end: how, and the load's error if it failed.
void WriteEnd(const RoundResult& end);
std::optional<RoundResult> EndOf(const Record& record);

// An exception nothing handled: its code and address, whether it was on a thread other than the
// round's and the main one, and the module at the address ("-" for none). Written from the
// unhandled-exception filter, so nothing is allocated.
struct UnhandledRecord
{
    unsigned long code = 0;
    std::wstring address;
    bool otherThread = false;
    std::wstring module;
};
void WriteUnhandledFromHandler(unsigned long code, const void* address, bool otherThread, const char* module) noexcept;
std::optional<UnhandledRecord> UnhandledOf(const Record& record);

// How the round's thread ended when it did not finish the round.
enum class ThreadEnding
{
    ExitThread,
    TerminateThread,
    Overflow,
};
struct ThreadEndedRecord
{
    ThreadEnding how = ThreadEnding::ExitThread;
    unsigned long exitCode = 0;
};
void WriteThreadEnded(const ThreadEndedRecord& ended);
std::optional<ThreadEndedRecord> ThreadEndedOf(const Record& record);

// A round the child begins within its process (each generated input is one): its key, the input's name
// as the report says it, and the heading a person reads above its findings.
struct RoundRecord
{
    std::wstring key;
    std::wstring input;
    std::wstring heading;
};
void WriteRound(const RoundRecord& round);
std::optional<RoundRecord> RoundOf(const Record& record);

// Parent: the records in what a child wrote, in order; a line cut short by the child's end is dropped.
std::vector<Record> ParseRecords(std::string_view written);

} // namespace korvane::tools
