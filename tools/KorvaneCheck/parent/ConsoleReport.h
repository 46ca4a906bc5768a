#pragma once
// The checker's report of one library, as a person reads it: each failure and warning once, with the
// rounds it came up in and the command that runs the first of them again (every check of every round
// under the round's heading as well, when verbose), then a summary that decides the exit code. Every
// finding is kept, with the round it came from, for the result files. A child process's findings come
// in as its records, relayed in order.

#include "tools/KorvaneCheck/shared/CheckReport.h"
#include "tools/KorvaneCheck/shared/Records.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace korvane::tools
{

// What the person who runs the checker asked of the report.
struct ReportSettings
{
    bool verbose = false;
    bool strict = false;       // warnings count as failures
    std::vector<CheckId> only; // when not empty, the checks to keep; all others are skipped
    std::vector<CheckId> skip; // checks to leave out

    bool Selected(CheckId id) const noexcept;
};

struct RoundFinding
{
    std::wstring round; // "imports", the input's name, "leaks"
    Finding finding;
};

// A check of the catalogue that was asked for but not made, and why: an earlier step failed, or no
// round that ran came to what it looks at.
struct NotRunCheck
{
    CheckId id;
    std::wstring why;
};

// The command that checks the library again in the round `round` alone (its key: "ascii", "generated-3").
using RerunCommand = std::function<std::wstring(const std::wstring& round)>;

class ConsoleReport final : public CheckReport
{
  public:
    explicit ConsoleReport(ReportSettings settings, RerunCommand rerun = {})
        : settings_(std::move(settings)), rerun_(std::move(rerun))
    {
    }

    // Starts the findings of one round; `heading` is the line a person reads above them, `input` how a
    // finding names the round's input ("the input \"ASCII\""), which findings of one kind differ by.
    void BeginRound(std::wstring round, std::wstring heading, std::wstring input = {});

    void Add(Finding finding) override;
    void Note(std::wstring_view text) override;
    void Remark(std::wstring_view text) override;

    // Takes over a line that a child process reported (a finding, a note or a remark); false for a
    // record of any other kind.
    bool Relay(const Record& record);

    // The checks that were not made, for the summary.
    void SetNotRun(std::vector<NotRunCheck> notRun) { notRun_ = std::move(notRun); }
    const std::vector<NotRunCheck>& NotRun() const noexcept { return notRun_; }

    // Prints each failure and warning once, with its rounds and the command that reruns it, then the
    // summary line.
    void Summary() const;

    // Failures, warnings included when strict.
    int Failed() const noexcept;
    int Warnings() const noexcept { return warnings_; }
    const std::vector<RoundFinding>& Findings() const noexcept { return findings_; }
    // The checks of the catalogue that the settings leave out.
    std::vector<CheckId> Skipped() const;

  private:
    // Findings that differ only in addresses and the round's input, said once.
    struct Repeated
    {
        std::wstring key;
        Finding first;
        std::vector<std::wstring> rounds;
    };

    void Print(std::wstring_view line, bool important);
    // Counts, prints and keeps a finding, its duration as it is.
    void Take(Finding finding);
    void Keep(const Finding& finding);
    void PrintRepeated() const;

    ReportSettings settings_;
    RerunCommand rerun_;
    std::wstring round_;
    std::wstring heading_;
    std::wstring input_;
    std::vector<Repeated> repeated_;
    std::vector<NotRunCheck> notRun_;
    std::vector<std::wstring> remarked_;
    ULONGLONG roundStarted_ = GetTickCount64();
    bool headingPrinted_ = true;
    std::vector<RoundFinding> findings_;
    int passed_ = 0;
    int failed_ = 0;
    int warnings_ = 0;
};

// A finding's line as the report prints it: "  FAIL id subject: expected ...; found ...".
std::wstring FindingLine(const Finding& finding);

} // namespace korvane::tools
