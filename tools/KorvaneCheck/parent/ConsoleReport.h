#pragma once
// The checker's report of one library, as a person reads it: a round's failures and warnings under the
// round's heading (every check when verbose), then a summary that decides the exit code. Every finding
// is kept, with the round it came from, for the result files. A child process's findings come in as
// its records, relayed in order.

#include "tools/KorvaneCheck/shared/CheckReport.h"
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

class ConsoleReport final : public CheckReport
{
  public:
    explicit ConsoleReport(ReportSettings settings) : settings_(std::move(settings)) {}

    // Starts the findings of one round; `heading` is the line a person reads above them.
    void BeginRound(std::wstring round, std::wstring heading);

    void Add(Finding finding) override;
    void Note(std::wstring_view text) override;
    void Remark(std::wstring_view text) override;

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
    void Print(std::wstring_view line, bool important);

    ReportSettings settings_;
    std::wstring round_;
    std::wstring heading_;
    bool headingPrinted_ = true;
    std::vector<RoundFinding> findings_;
    int passed_ = 0;
    int failed_ = 0;
    int warnings_ = 0;
};

// A finding's line as the report prints it: "  FAIL id subject: expected ...; found ...".
std::wstring FindingLine(const Finding& finding);

} // namespace korvane::tools
