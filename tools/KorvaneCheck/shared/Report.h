#pragma once
// The checker's findings for one library: one line per check with what was expected and what was
// found, and a summary that decides the exit code. In a child process the findings travel to the
// parent as records (Records.h), and the parent relays them into its own report in order.
//
// The parent's report prints only what a person must act on unless it is verbose: a round's
// failures and warnings under the round's heading, then the summary. Every finding is kept, with
// the round it came from, for the result files.

#include "tools/KorvaneCheck/shared/Finding.h"
#include "tools/KorvaneCheck/shared/Records.h"

#include <string>
#include <string_view>
#include <vector>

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

class Report
{
  public:
    explicit Report(ReportSettings settings) : settings_(std::move(settings)) {}

    // A report whose findings and notes go to the parent process instead.
    static Report ToParent();

    // Starts the findings of one round; `heading` is the line a person reads above them.
    void BeginRound(std::wstring round, std::wstring heading);

    // Records a check: "  PASS id: expected ...; found ..." (or FAIL); without `expected`, the
    // catalogue's expectation.
    void Check(CheckId id, bool holds, std::wstring_view expected, std::wstring_view found);
    void Check(CheckId id, bool holds, std::wstring_view found);
    // The same for a check about one thing of several, such as one import: "  PASS id subject: ...".
    void CheckSubject(CheckId id, std::wstring_view subject, bool holds, std::wstring_view expected,
                      std::wstring_view found);

    // Records a warning, "  WARN id subject: expected ...; found ...": something a person must know
    // about, which does not break the contract by itself.
    void Warn(CheckId id, std::wstring_view subject, std::wstring_view expected, std::wstring_view found);

    // A detail that is no check, such as the answer's text: printed when verbose.
    void Note(std::wstring_view text);
    // A line that is no check but says why a check could not be made: printed in any case.
    void Remark(std::wstring_view text);

    // Takes over a line that a child process reported (a finding, a note or a remark); false for a
    // record of any other kind.
    bool Relay(const Record& record);

    // Prints the summary line.
    void Summary() const;

    // Failures, warnings included when strict.
    int Failed() const noexcept;
    int Warnings() const noexcept { return warnings_; }
    const std::vector<RoundFinding>& Findings() const noexcept { return findings_; }
    // The checks of the catalogue that the settings leave out.
    std::vector<CheckId> Skipped() const;

  private:
    Report() = default;
    void Add(Finding finding);
    void Print(std::wstring_view line, bool important);

    ReportSettings settings_;
    bool toParent_ = false;
    std::wstring round_;
    std::wstring heading_;
    bool headingPrinted_ = true;
    std::vector<RoundFinding> findings_;
    int passed_ = 0;
    int failed_ = 0;
    int warnings_ = 0;
};

} // namespace korvane::tools
