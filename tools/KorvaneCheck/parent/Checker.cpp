#include "tools/KorvaneCheck/parent/Checker.h"

#include "libcall/LibraryContract.h"
#include "runtime/errors/Errors.h"
#include "tools/KorvaneCheck/shared/CheckInputs.h"
#include "tools/KorvaneCheck/shared/ChildCommand.h"
#include "tools/KorvaneCheck/parent/ChildProcess.h"
#include "tools/KorvaneCheck/parent/ChildVerdict.h"
#include "tools/KorvaneCheck/shared/ConsoleText.h"
#include "tools/KorvaneCheck/shared/FileKind.h"
#include "tools/KorvaneCheck/checks/ImportCheck.h"
#include "tools/KorvaneCheck/parent/Options.h"
#include "tools/KorvaneCheck/parent/Rerun.h"
#include "tools/KorvaneCheck/shared/PeImports.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::tools
{
namespace
{

std::wstring InputName(const std::wstring& name)
{
    return L"the input \"" + name + L"\"";
}

bool AnySelected(const ReportSettings& settings, std::initializer_list<CheckId> ids)
{
    for (const CheckId id : ids)
        if (settings.Selected(id))
            return true;
    return false;
}

// One child process of the check, as the parent plans it.
struct PlannedRound
{
    std::wstring key;     // "ascii", "alloc-fails", "generated", "leaks", "file"
    std::wstring heading; // the line above its findings
    std::wstring input;   // the input's name, for the verdict
    ChildTask task;
    bool series = false; // the leak series: run only when every round before came to its end
};

bool Wanted(const Options& options, std::wstring_view key)
{
    return options.rounds.empty() ||
           std::find(options.rounds.begin(), options.rounds.end(), key) != options.rounds.end();
}

std::wstring Heading(std::size_t number, std::size_t count, const std::wstring& what)
{
    return L"[" + std::to_wstring(number) + L"/" + std::to_wstring(count) + L"] " + what;
}

// The rounds the options ask for, in the order they run: the fixed inputs one by one, the round where
// KorvaneAlloc fails, the generated inputs, the leak series. With an input file, its round alone.
std::vector<PlannedRound> PlanRounds(const Options& options, const std::wstring& path, std::uint32_t seed)
{
    ChildTask base;
    base.library = path;
    base.dumpFolder = options.dumpFolder;
    std::vector<PlannedRound> rounds;
    if (!options.inputFile.empty())
    {
        ChildTask task = base;
        task.inputFile = options.inputFile;
        rounds.push_back({L"file", L"[file] the input in " + options.inputFile, L"the input file", task});
        return rounds;
    }
    const auto fixed = FixedInputs();
    for (std::size_t i = 0; i < fixed.size(); ++i)
    {
        const CheckInput& input = fixed[i];
        if (!Wanted(options, input.key))
            continue;
        ChildTask task = base;
        task.number = static_cast<unsigned long>(i);
        rounds.push_back({input.key,
                          Heading(i + 1, fixed.size(), input.name) + L", " + std::to_wstring(input.text.size()) +
                              L" code units: " + Quoted(input.text),
                          InputName(input.name), task});
    }
    const CheckInput& leakInput = fixed[LeakInputIndex];
    if (options.failing.which != AllocationFailure::Which::None && Wanted(options, L"alloc-fails"))
    {
        ChildTask task = base;
        task.number = static_cast<unsigned long>(LeakInputIndex);
        task.failing = options.failing;
        rounds.push_back({L"alloc-fails",
                          L"[alloc-fails] " + leakInput.name + L", " + Quoted(leakInput.text) + L"; " +
                              AllocationFailureWords(options.failing),
                          InputName(leakInput.name), task});
    }
    if (options.generated != 0 && Wanted(options, L"generated"))
    {
        ChildTask task = base;
        task.kind = ChildTask::Kind::Generated;
        task.number = options.generated;
        task.seed = seed;
        rounds.push_back({L"generated",
                          L"[generated] " + std::to_wstring(options.generated) + L" inputs made from the seed " +
                              std::to_wstring(seed),
                          L"a generated input", task});
    }
    if (options.repeat != 0 && Wanted(options, L"leaks"))
    {
        ChildTask task = base;
        task.kind = ChildTask::Kind::Leaks;
        task.number = static_cast<unsigned long>(options.repeat);
        rounds.push_back({L"leaks",
                          L"[leaks] " + std::to_wstring(options.repeat) +
                              L" loads, calls, releases and unloads in one process, " + InputName(leakInput.name) +
                              L": " + Quoted(leakInput.text),
                          InputName(leakInput.name), task, true});
    }
    return rounds;
}

// The rounds and the leak series; false when the checker could not check (`why` says why). When rounds
// are left out because of what an earlier one found, `notRunWhy` says so.
bool RunRounds(const Options& options, const std::wstring& path, std::uint32_t seed, ConsoleReport& report,
               std::wstring& why, std::wstring& notRunWhy)
{
    const DWORD timeout = options.timeoutSeconds * 1000;
    const bool seriesWanted =
        AnySelected(options.report, {CheckId::NoMemoryLeak, CheckId::NoHandleLeak, CheckId::ProcessGoesOn});
    const std::vector<PlannedRound> rounds = PlanRounds(options, path, seed);
    // The next round's child, started while this one runs (a start under Wine costs a third of a round):
    // its round begins once this one has ended. It is ended unused when the rounds stop.
    std::optional<ChildAhead> next;
    bool allEnded = true;
    bool callable = false;
    for (std::size_t i = 0; i < rounds.size(); ++i)
    {
        const PlannedRound& round = rounds[i];
        if (round.series && (!callable || !seriesWanted))
            break;
        report.BeginRound(round.key, round.heading, round.input);
        if (round.series && !allEnded)
        {
            report.Remark(L"Not measured: a round above did not come to its end.");
            notRunWhy = L"a round before it did not come to its end";
            break;
        }
        std::optional<ChildAhead> current = std::exchange(next, std::nullopt);
        if (!current)
            current.emplace(round.task);
        // Before the next one is started, which takes the checker a while.
        current->Begin();
        if (i + 1 < rounds.size() && (!rounds[i + 1].series || seriesWanted))
            next.emplace(rounds[i + 1].task);
        const ChildOutcome outcome =
            ReportChild(RunChildProcess(std::move(*current), timeout), round.input, options.timeoutSeconds, report);
        if (outcome.cannotCheck)
        {
            why = *outcome.cannotCheck;
            return false;
        }
        if (outcome.hungLoading)
        {
            // Every other round, and the leak series, would start with the same load and hang the same way.
            report.Remark(
                L"The other rounds are skipped: loading the library hangs, and each of them would load it again.");
            notRunWhy = L"loading the library hangs";
            return true;
        }
        if (!outcome.ended)
        {
            allEnded = false;
            continue;
        }
        if (outcome.result.end == RoundEnd::NotLoaded)
        {
            report.Remark(L"The other rounds are skipped: the library does not load.");
            notRunWhy = L"the library does not load";
            return true;
        }
        if (outcome.result.end != RoundEnd::Completed)
        {
            report.Remark(L"The other rounds are skipped: there is no GetMyText to call.");
            notRunWhy = L"there is no GetMyText to call";
            return true;
        }
        callable = true;
    }
    return true;
}

// Why a check asked for was not made when every round that was planned came to its end.
std::wstring WhyNotMade(const Options& options, const CheckInfo& info)
{
    if (info.step == Stage::Series)
        return options.repeat == 0 || !Wanted(options, L"leaks") ? L"the leak series was not asked for"
                                                                 : L"the leak series did not run";
    if (info.id == CheckId::AllocationFailureHandled)
        return options.failing.which == AllocationFailure::Which::None || !Wanted(options, L"alloc-fails")
                   ? L"no round with a failing KorvaneAlloc was asked for"
                   : L"the round with a failing KorvaneAlloc did not come to the call";
    return L"no round that ran came to what it looks at (an answer that was null or refused, a round that ended "
           L"early, or rounds left out with --rounds)";
}

// The checks asked for that no round made, each with the reason a person can act on: `notRunWhy`, the
// failure that left rounds out, when there was one.
std::vector<NotRunCheck> NotRunChecks(const Options& options, const ConsoleReport& report,
                                      const std::wstring& notRunWhy)
{
    std::vector<NotRunCheck> notRun;
    const auto& findings = report.Findings();
    for (const CheckInfo& info : Catalogue())
    {
        if (!options.report.Selected(info.id) ||
            std::any_of(findings.begin(), findings.end(),
                        [&info](const RoundFinding& made) { return made.finding.id == info.id; }))
            continue;
        notRun.push_back({info.id, notRunWhy.empty() ? WhyNotMade(options, info) : notRunWhy});
    }
    return notRun;
}

} // namespace

LibraryResult CheckLibrary(const Options& options, const std::wstring& path, const std::wstring& given,
                           std::uint32_t seed)
{
    LibraryResult result;
    result.path = given;
    result.seed = seed;
    result.strict = options.report.strict;
    WriteLine(L"Checking " + given);
    ConsoleReport report(options.report, [&options, &given, seed](const std::wstring& round) {
        return RerunCommandLine(options, given, seed, round);
    });
    const auto cannotCheck = [&](const std::wstring& why) {
        WriteLine(L"Cannot check: " + why);
        result.cannotCheck = why;
        result.exitCode = CannotRun;
        result.findings = report.Findings();
        result.notRun = NotRunChecks(options, report, L"the checker could not check: " + why);
        return result;
    };
    std::wstring notRunWhy;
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
            notRunWhy = L"the file is no library that Korvane can load";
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
            if (!RunRounds(options, path, seed, report, why, notRunWhy))
                return cannotCheck(why);
        }
    }
    catch (const runtime::Error& e)
    {
        return cannotCheck(e.Message());
    }
    report.SetNotRun(NotRunChecks(options, report, notRunWhy));
    report.Summary();
    result.notRun = report.NotRun();
    result.findings = report.Findings();
    result.skipped = report.Skipped();
    result.exitCode = report.Failed() == 0 ? AllHold : SomeFail;
    return result;
}

} // namespace korvane::tools
