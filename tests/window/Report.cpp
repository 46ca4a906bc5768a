/*
 * Turns comparisons into printed lines and running totals. Equal and True format their values and
 * hand them to Check, which alone changes the counters; Note prints without counting. BeginCase
 * has to come before the first line of a case, because each check and note carries the name it
 * stored.
 */
#include "tests/window/Report.h"

#include "tests/window/Text.h"

#include <cstdio>

namespace korvane::tests::window
{

bool Report::Check(std::string_view what, bool passed, std::string_view expected, std::string_view found)
{
    ++checks_;
    if (!passed)
        ++failures_;
    std::string line = passed ? "PASS " : "FAIL ";
    line +=
        case_ + ": " + std::string(what) + " -- expected " + std::string(expected) + ", found " + std::string(found);
    Print(line);
    return passed;
}

bool Report::Equal(std::string_view what, const std::wstring& expected, const std::wstring& found)
{
    // Quoted makes control characters visible, so texts that differ only in those can be told
    // apart in the line.
    return Check(what, expected == found, Quoted(expected), Quoted(found));
}

bool Report::Equal(std::string_view what, long long expected, long long found)
{
    return Check(what, expected == found, std::to_string(expected), std::to_string(found));
}

bool Report::True(std::string_view what, bool passed, std::string_view found)
{
    // Without a found text the outcome itself is printed, as yes or no.
    return Check(what, passed, "yes", found.empty() ? (passed ? "yes" : "no") : found);
}

void Report::Note(std::string_view what)
{
    Print("NOTE " + case_ + ": " + std::string(what));
}

int Report::Finish() const
{
    Print(std::to_string(checks_) + " checks, " + std::to_string(failures_) + " failed");
    return failures_ == 0 ? 0 : 1;
}

void Report::Print(std::string_view line) const
{
    // Unbuffered, so that the lines of a case that hangs are already out when the test is stopped.
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace korvane::tests::window
