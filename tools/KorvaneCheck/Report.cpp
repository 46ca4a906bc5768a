/*
 * Counts outcomes and sends each line on its way, printed here or, for a report made by ToParent,
 * written as a record for the parent process. Check, Warn, Note and Heading hand their lines to
 * Emit, the one place that picks between the two. In the parent, Relay adds a child's outcomes to
 * the same counters, so Summary speaks for both processes.
 */
#include "tools/KorvaneCheck/Report.h"

#include "tools/KorvaneCheck/ConsoleText.h"

#include <string>

namespace korvane::tools
{
namespace
{

std::wstring CheckLine(std::wstring_view mark, std::wstring_view name, std::wstring_view expected,
                       std::wstring_view found)
{
    std::wstring line = L"  ";
    line.append(mark).append(L" ").append(name).append(L": expected ").append(expected).append(L"; found ");
    line.append(found);
    return line;
}

} // namespace

Report Report::ToParent() noexcept
{
    Report report;
    report.toParent_ = true;
    return report;
}

void Report::Emit(RecordKind kind, std::wstring_view line) const
{
    if (toParent_)
        WriteRecord(kind, line);
    else
        WriteLine(line);
}

void Report::Heading(std::wstring_view text) const
{
    Emit(RecordKind::Note, text);
}

void Report::Check(bool holds, std::wstring_view name, std::wstring_view expected, std::wstring_view found)
{
    // The conditional yields the counter itself, not a copy, so exactly one of the two grows.
    ++(holds ? passed_ : failed_);
    Emit(holds ? RecordKind::Pass : RecordKind::Fail, CheckLine(holds ? L"PASS" : L"FAIL", name, expected, found));
}

void Report::Warn(std::wstring_view name, std::wstring_view expected, std::wstring_view found)
{
    ++warnings_;
    Emit(RecordKind::Warning, CheckLine(L"WARN", name, expected, found));
}

void Report::Note(std::wstring_view text) const
{
    // Seven spaces, as wide as "  PASS ", put the text under the check's name.
    Emit(RecordKind::Note, std::wstring(L"       ") + std::wstring(text));
}

bool Report::Relay(const Record& record)
{
    switch (record.kind)
    {
    case RecordKind::Pass:
        ++passed_;
        break;
    case RecordKind::Fail:
        ++failed_;
        break;
    case RecordKind::Warning:
        ++warnings_;
        break;
    case RecordKind::Note:
        break;
    default:
        return false;
    }
    // The child has already laid the line out, so it must not go through CheckLine again.
    Emit(record.kind, record.text);
    return true;
}

void Report::Summary() const
{
    // Warnings count neither as checks nor towards the verdict: 3 passed, 1 failed and 1 warning
    // give "4 checks, 3 passed, 1 failed; 1 warning".
    std::wstring counts = std::to_wstring(passed_ + failed_) + L" checks, " + std::to_wstring(passed_) + L" passed, " +
                          std::to_wstring(failed_) + L" failed";
    if (warnings_ != 0)
        counts += L"; " + std::to_wstring(warnings_) + (warnings_ == 1 ? L" warning" : L" warnings");
    WriteLine(L"Summary: " + counts + L": " +
              (failed_ == 0 ? L"the library keeps Korvane's contract." : L"the library breaks Korvane's contract."));
}

} // namespace korvane::tools
