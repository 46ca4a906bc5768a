#include "tools/KorvaneCheck/parent/ChildVerdict.h"

#include "runtime/errors/LibraryFaultText.h"
#include "tools/KorvaneCheck/shared/ChildCommand.h"
#include "tools/KorvaneCheck/parent/ChildProcess.h"
#include "tools/KorvaneCheck/shared/ConsoleText.h"
#include "tools/KorvaneCheck/parent/ConsoleReport.h"

#include <cwchar>
#include <iterator>
#include <sstream>

#include <windows.h>

namespace korvane::tools
{
namespace
{

constexpr unsigned long FastFailStatus = 0xC0000409; // STATUS_STACK_BUFFER_OVERRUN, what __fastfail ends with

// The step a Stage record names, as a phrase: "in GetMyText", "at load 37 of 200, in GetMyText".
struct Step
{
    std::optional<Stage> stage; // nothing before the first record
    // Worded to follow a verb phrase directly, as in "it called abort() " + where.
    std::wstring where;
};

Step StepOf(const std::optional<StageRecord>& record)
{
    if (!record)
        return {std::nullopt, L"before the library was loaded"};
    Step step{record->stage, std::wstring(InfoOf(record->stage).where)};
    if (record->loads != 0)
        step.where =
            L"at load " + std::to_wstring(record->load) + L" of " + std::to_wstring(record->loads) + L", " + step.where;
    return step;
}

std::wstring HangText(const Step& step, unsigned long seconds)
{
    const std::wstring after = L" after " + std::to_wstring(seconds) + L" s";
    if (step.stage == Stage::Load)
        return L"its DllMain (DLL_PROCESS_ATTACH) had not returned" + after;
    if (step.stage == Stage::Call)
        return L"GetMyText had not returned" + after;
    if (step.stage == Stage::Unload)
        return L"FreeLibrary (its DllMain at DLL_PROCESS_DETACH) had not returned" + after;
    return L"the round had not gone on" + after + L", " + step.where;
}

// Starts with "exception" and no article, because both callers put "an" in front of it and carry
// on the sentence after it. A module of "-" is the record's mark for an address that lay in no
// module.
std::wstring ExceptionText(const UnhandledRecord& unhandled)
{
    const std::wstring where =
        unhandled.module == L"-" ? L", in no module (code of the library that is gone)" : L" in " + unhandled.module;
    return L"exception " + Hex(unhandled.code, 8) + L" (the library " +
           std::wstring(runtime::FaultWords(unhandled.code)) + L") at " + unhandled.address + where;
}

// How the child ended when the round did not come to its end: what the library did, where, with
// which input, and what it means.
std::wstring Ending(const ChildEnd& end, const Step& step, std::wstring_view input, bool aborted,
                    const std::optional<UnhandledRecord>& unhandled,
                    const std::optional<ThreadEndedRecord>& threadEnded, unsigned long timeoutSeconds)
{
    const std::wstring with = L" with " + std::wstring(input);
    // Comes first because the checker itself ended a process that timed out, so its exit code says
    // nothing about the library.
    if (end.timedOut)
        return HangText(step, timeoutSeconds) + with +
               L": it hangs, and Korvane's window with it (the checker ended the process)";
    // An overflow shows either in the thread's record or in the exit code alone, and both count.
    // This has to stand before the general threadEnded test, which knows just two names and would
    // call an overflow TerminateThread.
    if ((threadEnded && threadEnded->how == ThreadEnding::Overflow) || end.exitCode == StackOverflowExit)
        return L"it overflowed its stack " + step.where + with +
               L" (status C00000FD; under Wine that ends the process at once, before any handler runs)";
    if (threadEnded)
        return L"it ended the thread that called it with " +
               std::wstring(threadEnded->how == ThreadEnding::ExitThread ? L"ExitThread" : L"TerminateThread") +
               L" (exit code " + std::to_wstring(threadEnded->exitCode) + L") " + step.where + with +
               L": in Korvane that is the thread of the window, which would be gone";
    // The Abort record is what tells abort() from a plain exit: without it the same exit code
    // would be worded further down as ExitProcess or TerminateProcess.
    if (aborted)
        return L"it called abort() " + step.where + with + L", which ended the process with exit code " +
               std::to_wstring(end.exitCode);
    if (end.exitCode == FastFailStatus)
        return L"it failed fast " + step.where + with +
               L" (status C0000409: __fastfail, or abort() of the Visual C++ run time, ends the process at once "
               L"and no handler runs)";
    // Tested before the bare exit code because the record also knows the module and the address.
    if (unhandled)
        return L"an " + ExceptionText(*unhandled) + L", which nothing handled, ended the process " + step.where + with;
    // Codes from 0xC0000000 up are NTSTATUS errors and are readable in hex: 0xC0000005 is written
    // as a status, while 3 stays "exit code 3".
    const std::wstring code =
        end.exitCode >= 0xC0000000 ? L"status " + Hex(end.exitCode, 8) : L"exit code " + std::to_wstring(end.exitCode);
    return L"it ended the process with " + code + L" (ExitProcess or TerminateProcess) " + step.where + with +
           L": Korvane would vanish without a word";
}

} // namespace

ChildOutcome ReportChild(const ChildEnd& end, std::wstring_view input, unsigned long timeoutSeconds,
                         ConsoleReport& report)
{
    ChildOutcome outcome;
    for (const std::wstring& retry : end.retries)
        report.Note(retry);
    Step step = StepOf(std::nullopt);
    bool sawStage = false;
    bool aborted = false;
    std::optional<UnhandledRecord> unhandled;
    std::optional<UnhandledRecord> otherThread;
    std::optional<ThreadEndedRecord> threadEnded;
    std::wstring inputName(input);
    for (const Record& record : end.records)
    {
        if (const auto round = RoundOf(record))
            inputName = L"the input \"" + round->input + L"\"";
        if (report.Relay(record))
            continue;
        if (const auto stage = StageOf(record))
        {
            step = StepOf(stage);
            sawStage = true;
        }
        else if (const auto ended = EndOf(record))
        {
            outcome.result = *ended;
            outcome.ended = true;
        }
        else if (const auto exception = UnhandledOf(record))
            (exception->otherThread ? otherThread : unhandled) = exception;
        else if (const auto thread = ThreadEndedOf(record))
            threadEnded = thread;
        else if (record.kind == RecordKind::Abort)
            aborted = true;
        else if (record.kind == RecordKind::CannotCheck)
            outcome.cannotCheck = record.text;
    }
    if (outcome.cannotCheck)
        return outcome;
    if (!sawStage)
    {
        // A child without any record is tried again (ChildProcess.h); this one wrote some, but no step.
        outcome.cannotCheck = end.timedOut ? std::wstring(L"the checker's child process stopped before its first step")
                                           : L"the checker's child process ended before its first step (exit code " +
                                                 std::to_wstring(end.exitCode) + L")";
        return outcome;
    }

    if (otherThread)
        report.Check(CheckId::ProcessGoesOn, false,
                     L"a thread the library started met an " + ExceptionText(*otherThread) +
                         L", which nothing handled, in the round with " + inputName +
                         L": in Korvane that ends the program (the checker held the thread to finish the round)");
    if (outcome.ended)
    {
        if (!otherThread)
            report.Check(CheckId::ProcessGoesOn, true,
                         L"they did, each within the limit of " + std::to_wstring(timeoutSeconds) + L" s");
        return outcome;
    }
    std::wstring ending = Ending(end, step, inputName, aborted, unhandled, threadEnded, timeoutSeconds);
    if (!end.dump.empty())
        ending += L"; a minidump of the process as it hung: " + end.dump;
    report.Check(CheckId::ProcessGoesOn, false, ending);
    outcome.hungLoading = end.timedOut && step.stage == Stage::Load;
    return outcome;
}

} // namespace korvane::tools
