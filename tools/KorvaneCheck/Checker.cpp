/*
 * Drives a whole check from the parent process. CheckLibrary reads the imports from the file, then
 * starts one child per input and turns what each child left behind into findings through
 * ReportChild. The outcomes decide whether the next input is worth a run and whether the leak
 * series may follow. If the check cannot be done at all, it returns CannotRun at once and prints
 * no summary.
 */
#include "tools/KorvaneCheck/Checker.h"

#include "tools/KorvaneCheck/CheckInputs.h"
#include "tools/KorvaneCheck/CheckRound.h"
#include "tools/KorvaneCheck/ChildProcess.h"
#include "tools/KorvaneCheck/ChildVerdict.h"
#include "tools/KorvaneCheck/ConsoleText.h"
#include "tools/KorvaneCheck/ImportCheck.h"
#include "tools/KorvaneCheck/Options.h"
#include "tools/KorvaneCheck/PeImports.h"
#include "tools/KorvaneCheck/Report.h"

#include <string>

namespace korvane::tools
{
namespace
{

constexpr std::wstring_view NotALibrary = L"Cannot check: the file is not a 64-bit Windows library.";

std::wstring InputName(const CheckInput& input)
{
    return L"the input \"" + std::wstring(input.name) + L"\"";
}

} // namespace

int CheckLibrary(const Options& options)
{
    const std::wstring& path = options.library;
    WriteLine(L"Checking " + path);
    const PeImports imports = ReadPeImports(path);
    if (!imports.isPe64)
    {
        WriteLine(NotALibrary);
        return CannotRun;
    }
    Report report;
    CheckImports(path, imports, report);

    const DWORD timeout = options.timeoutSeconds * 1000;
    const auto inputs = CheckInputs();
    // Two separate facts: allEnded turns false once a round hangs or breaks off, and callable
    // turns true once a round has completed. The leak series is measured only if both are true.
    bool allEnded = true;
    bool callable = false;
    for (std::size_t i = 0; i < inputs.size(); ++i)
    {
        const CheckInput& input = inputs[i];
        report.Heading(L"[" + std::to_wstring(i + 1) + L"/" + std::to_wstring(inputs.size()) + L"] " + input.name +
                       L", " + std::to_wstring(input.text.size()) + L" code units: " + Quoted(input.text));
        // The child is told the index, not the text, and the index counts from 0: the heading
        // [1/n] belongs to the task "round 0".
        const ChildEnd end = RunChildProcess(L"round " + std::to_wstring(i), path, timeout);
        const ChildOutcome outcome = ReportChild(end, InputName(input), options.timeoutSeconds, report);
        if (outcome.cannotCheck)
        {
            WriteLine(L"Cannot check: " + *outcome.cannotCheck);
            return CannotRun;
        }
        if (outcome.hungLoading)
        {
            // Every other round, and the leak series, would start with the same load and hang the same way.
            WriteLine(
                L"The other inputs are skipped: loading the library hangs, and each of them would load it again.");
            allEnded = false;
            break;
        }
        // A round that broke off costs only its own input, as the next child starts afresh.
        if (!outcome.ended)
        {
            allEnded = false;
            continue;
        }
        // The headers passed the isPe64 test, yet the loader may still refuse the file. Only the
        // first round decides this.
        if (outcome.result.end == RoundEnd::NotLoaded && i == 0 && IsNoLibrary(outcome.result.loadError))
        {
            WriteLine(NotALibrary);
            return CannotRun;
        }
        // Both a failed load and a missing export end up here, and both would repeat with each
        // further input.
        if (outcome.result.end != RoundEnd::Completed)
        {
            WriteLine(L"The other inputs are skipped: there is no GetMyText to call.");
            break;
        }
        callable = true;
    }

    // A repeat count of 0 turns the series off. Without a completed round there is no call to
    // repeat, so not even the heading is printed.
    if (options.repeat > 0 && callable)
    {
        const CheckInput& input = inputs[LeakInputIndex];
        report.Heading(L"[leaks] " + std::to_wstring(options.repeat) +
                       L" loads, calls, releases and unloads in one process, " + InputName(input) + L": " +
                       Quoted(input.text));
        if (!allEnded)
            report.Note(L"Not measured: a round above did not come to its end.");
        else
        {
            const ChildEnd end = RunChildProcess(L"leaks " + std::to_wstring(options.repeat), path, timeout);
            const ChildOutcome outcome = ReportChild(end, InputName(input), options.timeoutSeconds, report);
            if (outcome.cannotCheck)
            {
                WriteLine(L"Cannot check: " + *outcome.cannotCheck);
                return CannotRun;
            }
        }
    }
    report.Summary();
    return report.Failed() == 0 ? AllHold : SomeFail;
}

} // namespace korvane::tools
