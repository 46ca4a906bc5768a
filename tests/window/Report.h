#pragma once
// The driver's report: one line per check, PASS or FAIL, with what was expected and what was found.

#include <string>
#include <string_view>

namespace korvane::tests::window
{

class Report
{
  public:
    // Prints the line and counts it. Returns whether the check passed, so that a case can stop early.
    bool Check(std::string_view what, bool passed, std::string_view expected, std::string_view found);
    bool Equal(std::string_view what, const std::wstring& expected, const std::wstring& found);
    bool Equal(std::string_view what, long long expected, long long found);
    bool True(std::string_view what, bool passed, std::string_view found = {});

    // A line that is no check: what a case saw that the window's contract leaves open.
    void Note(std::string_view what);

    // Sets the name of the case that the following lines belong to.
    void BeginCase(std::string name) { case_ = std::move(name); }

    int Failures() const { return failures_; }
    int Checks() const { return checks_; }
    // The closing line; the driver's exit code follows from it.
    int Finish() const;

  private:
    void Print(std::string_view line) const;

    std::string case_;
    int checks_ = 0;
    int failures_ = 0;
};

} // namespace korvane::tests::window
