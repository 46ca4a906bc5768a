#pragma once
// The checker's findings: one line per check with what was expected and what was found, and a
// summary that decides the exit code. In a child process the lines travel to the parent as records
// (Records.h), and the parent relays them into its own report in order.

#include "tools/KorvaneCheck/Records.h"

#include <string_view>

namespace korvane::tools
{

class Report
{
  public:
    // A report that prints; ToParent() makes one whose lines go to the parent process instead.
    Report() = default;
    static Report ToParent() noexcept;

    // Starts the lines of one input.
    void Heading(std::wstring_view text) const;

    // Records a check and prints "  PASS name: expected ...; found ..." (or FAIL).
    void Check(bool holds, std::wstring_view name, std::wstring_view expected, std::wstring_view found);

    // Records a warning, "  WARN name: expected ...; found ...": something a person must know about,
    // which does not break the contract by itself.
    void Warn(std::wstring_view name, std::wstring_view expected, std::wstring_view found);

    // Prints a line that is no check, such as the answer's text.
    void Note(std::wstring_view text) const;

    // Takes over a line that a child process reported (a record of kind Pass, Fail, Warning or Note);
    // false for a record of any other kind.
    bool Relay(const Record& record);

    // Prints the summary line.
    void Summary() const;

    int Failed() const noexcept { return failed_; }

  private:
    void Emit(RecordKind kind, std::wstring_view line) const;

    bool toParent_ = false;
    int passed_ = 0;
    int failed_ = 0;
    int warnings_ = 0;
};

} // namespace korvane::tools
