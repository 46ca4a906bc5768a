#pragma once
// The checker's findings: one line per check with what was expected and what was found, and a
// summary that decides the exit code.

#include <string_view>

namespace korvane::tools
{

class Report
{
  public:
    // Starts the lines of one input.
    void Heading(std::wstring_view text) const;

    // Records a check and prints "  PASS name: expected ...; found ..." (or FAIL).
    void Check(bool holds, std::wstring_view name, std::wstring_view expected, std::wstring_view found);

    // Prints a line that is no check, such as the answer's text.
    void Note(std::wstring_view text) const;

    // Prints the summary line.
    void Summary() const;

    int Failed() const noexcept { return failed_; }

  private:
    int passed_ = 0;
    int failed_ = 0;
};

} // namespace korvane::tools
