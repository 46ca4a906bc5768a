/*
 * Checks one library from the parent process and turns what its children report into a
 * LibraryResult. CheckLibrary reads the imports from the file first and starts no child when that
 * reading rules the file out; otherwise RunRounds goes through the inputs in table order, each in
 * a child, and may end with the leak series. Both write to one Report, so findings keep the order
 * of the steps. A broken contract becomes a failed check, while a checker that cannot do its work
 * leaves by a false return or a runtime::Error, and both of these give CannotRun.
 */
#include "tools/KorvaneCheck/parent/Checker.h"

#include "libcall/LibraryContract.h"
#include "runtime/errors/Errors.h"
#include "tools/KorvaneCheck/shared/CheckInputs.h"
#include "tools/KorvaneCheck/child/CheckRound.h"
#include "tools/KorvaneCheck/parent/ChildProcess.h"
#include "tools/KorvaneCheck/parent/ChildVerdict.h"
#include "tools/KorvaneCheck/shared/ConsoleText.h"
#include "tools/KorvaneCheck/shared/FileKind.h"
#include "tools/KorvaneCheck/checks/ImportCheck.h"
#include "tools/KorvaneCheck/parent/Options.h"
#include "tools/KorvaneCheck/parent/PeImports.h"

#include <string>

namespace korvane::tools
{
namespace
{

std::wstring InputName(const CheckInput& input)
{
    return L"the input \"" + std::wstring(input.name) + L"\"";
}

bool AnySelected(const ReportSettings& settings, std::initializer_list<CheckId> ids)
{
    for (const CheckId id : ids)
        if (settings.Selected(id))
            return true;
    return false;
}

// The rounds and the leak series; false when the checker could not check (`why` says why).
bool RunRounds(const Options& options, const std::wstring& path, Report& report, std::wstring& why)
{
    const DWORD timeout = options.timeoutSeconds * 1000;
    const auto inputs = CheckInputs();
    // These two answer different questions: `allEnded` turns false once a round does not come to
    // its end, `callable` turns true once a round completes. The leak series needs both.
    bool allEnded = true;
    bool callable = false;
    for (std::size_t i = 0; i < inputs.size(); ++i)
    {
        const CheckInput& input = inputs[i];
        report.BeginRound(std::wstring(input.name),
                          L"[" + std::to_wstring(i + 1) + L"/" + std::to_wstring(inputs.size()) + L"] " + input.name +
                              L", " + std::to_wstring(input.text.size()) + L" code units: " + Quoted(input.text));
        // The task carries the index from zero, while the heading counts from one: the first of
        // five inputs is shown as [1/5] and runs as "round 0".
        const ChildEnd end = RunChildProcess(L"round " + std::to_wstring(i), path, timeout);
        const ChildOutcome outcome = ReportChild(end, InputName(input), options.timeoutSeconds, report);
        if (outcome.cannotCheck)
        {
            why = *outcome.cannotCheck;
            return false;
        }
        if (outcome.hungLoading)
        {
            // Every other round, and the leak series, would start with the same load and hang the same way.
            report.Remark(
                L"The other inputs are skipped: loading the library hangs, and each of them would load it again.");
            // Matters when an earlier round completed: if round 0 completes and round 1 hangs
            // loading, `callable` is already true, and only this keeps the series from running.
            allEnded = false;
            break;
        }
        if (!outcome.ended)
        {
            // Unlike the breaks below, this goes on to the next input, since a call that fails on
            // one text may still work on another.
            allEnded = false;
            continue;
        }
        if (outcome.result.end == RoundEnd::NotLoaded)
        {
            report.Remark(L"The other inputs are skipped: the library does not load.");
            break;
        }
        if (outcome.result.end != RoundEnd::Completed)
        {
            report.Remark(L"The other inputs are skipped: there is no GetMyText to call.");
            break;
        }
        callable = true;
    }

    // True here means that nothing kept the checker from its work, not that the library passed.
    // ProcessGoesOn alone is enough to run the series, even with both leak checks deselected.
    if (options.repeat == 0 || !callable ||
        !AnySelected(options.report, {CheckId::NoMemoryLeak, CheckId::NoHandleLeak, CheckId::ProcessGoesOn}))
        return true;
    const CheckInput& input = inputs[LeakInputIndex];
    report.BeginRound(L"leaks", L"[leaks] " + std::to_wstring(options.repeat) +
                                    L" loads, calls, releases and unloads in one process, " + InputName(input) + L": " +
                                    Quoted(input.text));
    if (!allEnded)
    {
        report.Remark(L"Not measured: a round above did not come to its end.");
        return true;
    }
    const ChildEnd end = RunChildProcess(L"leaks " + std::to_wstring(options.repeat), path, timeout);
    const ChildOutcome outcome = ReportChild(end, InputName(input), options.timeoutSeconds, report);
    if (outcome.cannotCheck)
    {
        why = *outcome.cannotCheck;
        return false;
    }
    return true;
}

} // namespace

LibraryResult CheckLibrary(const Options& options, const std::wstring& path)
{
    LibraryResult result;
    result.path = path;
    result.strict = options.report.strict;
    WriteLine(L"Checking " + path);
    Report report(options.report);
    // Findings made before the failure are kept, so a result with CannotRun can still hold those
    // of completed rounds. It returns a copy of `result`, without a summary or the skipped checks.
    const auto cannotCheck = [&](const std::wstring& why) {
        WriteLine(L"Cannot check: " + why);
        result.cannotCheck = why;
        result.exitCode = CannotRun;
        result.findings = report.Findings();
        return result;
    };
    try
    {
        const PeImports imports = ReadPeImports(path);
        if (!imports.isPe64)
        {
            // Korvane's load fails for such a file and it says so, as for a library that is missing: a
            // broken contract, not a checker that could not check.
            report.BeginRound(L"load", L"Loading:");
            report.Check(CheckId::Loads, false,
                         imports.notLoadable + L" (Korvane shows \"" + libcall::LibraryNotFoundText + L"\")");
        }
        else
        {
            if (options.report.Selected(CheckId::ImportFound))
            {
                report.BeginRound(L"imports", L"Imports, read from the file; Korvane finds them beside the library "
                                              L"or in the system folder:");
                CheckImports(path, imports, report);
            }
            std::wstring why;
            if (!RunRounds(options, path, report, why))
                return cannotCheck(why);
        }
    }
    catch (const runtime::Error& e)
    {
        return cannotCheck(e.Message());
    }
    report.Summary();
    result.findings = report.Findings();
    result.skipped = report.Skipped();
    // Reached after a file that cannot be loaded as well: its failed Loads check is meant to count
    // here as SomeFail, not CannotRun.
    result.exitCode = report.Failed() == 0 ? AllHold : SomeFail;
    return result;
}

} // namespace korvane::tools
