#include "tools/KorvaneCheck/parent/ConsoleReport.h"

#include "tools/KorvaneCheck/shared/ConsoleText.h"

#include <algorithm>

namespace korvane::tools
{
namespace
{

std::wstring_view Mark(Status status)
{
    switch (status)
    {
    case Status::Pass:
        return L"PASS";
    case Status::Fail:
        return L"FAIL";
    default:
        return L"WARN";
    }
}

constexpr std::wstring_view NoteIndent = L"       ";

bool Contains(const std::vector<CheckId>& ids, CheckId id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

std::wstring FindingLine(const Finding& finding)
{
    std::wstring line = L"  ";
    line.append(Mark(finding.status)).append(L" ").append(InfoOf(finding.id).key);
    if (!finding.subject.empty())
        line.append(L" ").append(finding.subject);
    line.append(L": expected ").append(InfoOf(finding.id).expectation).append(L"; found ").append(finding.found);
    return line;
}

bool ReportSettings::Selected(CheckId id) const noexcept
{
    return (only.empty() || Contains(only, id)) && !Contains(skip, id);
}

void ConsoleReport::BeginRound(std::wstring round, std::wstring heading)
{
    round_ = std::move(round);
    heading_ = std::move(heading);
    headingPrinted_ = false;
    if (settings_.verbose)
        Print({}, false);
}

void ConsoleReport::Print(std::wstring_view line, bool important)
{
    if (!important && !settings_.verbose)
        return;
    if (!headingPrinted_)
    {
        WriteLine(heading_);
        headingPrinted_ = true;
    }
    if (!line.empty())
        WriteLine(line);
}

void ConsoleReport::Add(Finding finding)
{
    if (!settings_.Selected(finding.id))
        return;
    ++(finding.status == Status::Pass ? passed_ : finding.status == Status::Fail ? failed_ : warnings_);
    Print(FindingLine(finding), finding.status != Status::Pass);
    findings_.push_back({round_, std::move(finding)});
}

void ConsoleReport::Note(std::wstring_view text)
{
    Print(std::wstring(NoteIndent) + std::wstring(text), false);
}

void ConsoleReport::Remark(std::wstring_view text)
{
    Print(std::wstring(NoteIndent) + std::wstring(text), true);
}

bool ConsoleReport::Relay(const Record& record)
{
    switch (record.kind)
    {
    case RecordKind::Result:
        if (auto finding = FindingOf(record))
            Add(std::move(*finding));
        return true;
    case RecordKind::Note:
        Note(record.text);
        return true;
    case RecordKind::Remark:
        Remark(record.text);
        return true;
    case RecordKind::Round:
        if (auto round = RoundOf(record))
            BeginRound(std::move(round->key), std::move(round->heading));
        return true;
    default:
        return false;
    }
}

int ConsoleReport::Failed() const noexcept
{
    return failed_ + (settings_.strict ? warnings_ : 0);
}

std::vector<CheckId> ConsoleReport::Skipped() const
{
    std::vector<CheckId> skipped;
    for (const CheckInfo& info : Catalogue())
        if (!settings_.Selected(info.id))
            skipped.push_back(info.id);
    return skipped;
}

void ConsoleReport::Summary() const
{
    const int checks = passed_ + failed_;
    std::wstring counts = std::to_wstring(checks) + (checks == 1 ? L" check, " : L" checks, ") +
                          std::to_wstring(passed_) + L" passed, " + std::to_wstring(failed_) + L" failed";
    if (warnings_ != 0)
    {
        counts += L"; " + std::to_wstring(warnings_) + (warnings_ == 1 ? L" warning" : L" warnings");
        if (settings_.strict)
            counts += warnings_ == 1 ? L", counted as a failure (--strict)" : L", counted as failures (--strict)";
    }
    if (const auto skipped = Skipped(); !skipped.empty())
    {
        const auto keys = [](const std::vector<CheckId>& ids) {
            std::vector<std::wstring> names;
            names.reserve(ids.size());
            for (const CheckId id : ids)
                names.emplace_back(InfoOf(id).key);
            return Enumeration(names);
        };
        // With --only, the few that ran say it shorter than the many that did not.
        counts += !settings_.only.empty() && skipped.size() > settings_.only.size()
                      ? L"; skipped as asked: all but " + keys(settings_.only)
                      : L"; skipped as asked: " + keys(skipped);
    }
    WriteLine(L"Summary: " + counts + L": " +
              (Failed() == 0 ? L"the library keeps Korvane's contract." : L"the library breaks Korvane's contract."));
}

} // namespace korvane::tools
