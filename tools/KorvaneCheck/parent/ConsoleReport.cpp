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

bool IsHexDigit(wchar_t c)
{
    return (c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'F');
}

// `found` as findings of one kind share it: every address (eight hexadecimal digits or more) and the
// round's input left out.
std::wstring SameKindText(std::wstring found, const std::wstring& input)
{
    if (!input.empty())
        for (auto at = found.find(input); at != std::wstring::npos; at = found.find(input, at + 1))
            found.replace(at, input.size(), L"\x1");
    std::wstring key;
    key.reserve(found.size());
    for (std::size_t i = 0; i < found.size();)
    {
        std::size_t end = i;
        while (end < found.size() && IsHexDigit(found[end]))
            ++end;
        if (end - i >= 8)
        {
            key += L'\x2';
            i = end;
        }
        else if (end > i)
        {
            key.append(found, i, end - i);
            i = end;
        }
        else
            key += found[i++];
    }
    return key;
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

void ConsoleReport::BeginRound(std::wstring round, std::wstring heading, std::wstring input)
{
    round_ = std::move(round);
    heading_ = std::move(heading);
    input_ = std::move(input);
    roundStarted_ = GetTickCount64();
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
    // The parent's own findings last from the round's start; a child's come with their duration.
    finding.milliseconds = static_cast<unsigned long>(GetTickCount64() - roundStarted_);
    Take(std::move(finding));
}

void ConsoleReport::Take(Finding finding)
{
    if (!settings_.Selected(finding.id))
        return;
    ++(finding.status == Status::Pass ? passed_ : finding.status == Status::Fail ? failed_ : warnings_);
    // Failures and warnings are said once each at the end; when verbose, also here with the rest.
    Print(FindingLine(finding), false);
    if (finding.status != Status::Pass)
        Keep(finding);
    findings_.push_back({round_, std::move(finding)});
}

void ConsoleReport::Keep(const Finding& finding)
{
    std::wstring key(InfoOf(finding.id).key);
    key.append(1, L'\t').append(1, static_cast<wchar_t>(finding.status)).append(1, L'\t').append(finding.subject);
    key.append(1, L'\t').append(SameKindText(finding.found, input_));
    for (Repeated& repeated : repeated_)
        if (repeated.key == key)
        {
            if (std::find(repeated.rounds.begin(), repeated.rounds.end(), round_) == repeated.rounds.end())
                repeated.rounds.push_back(round_);
            return;
        }
    repeated_.push_back({std::move(key), finding, {round_}});
}

void ConsoleReport::PrintRepeated() const
{
    for (const Repeated& repeated : repeated_)
    {
        WriteLine(FindingLine(repeated.first));
        const std::size_t rounds = repeated.rounds.size();
        WriteLine(std::wstring(NoteIndent) +
                  (rounds == 1 ? L"in the round " : L"in " + std::to_wstring(rounds) + L" rounds: ") +
                  Enumeration(repeated.rounds));
        if (rerun_)
            WriteLine(std::wstring(NoteIndent) + L"again: " + rerun_(repeated.rounds.front()));
    }
}

void ConsoleReport::Note(std::wstring_view text)
{
    Print(std::wstring(NoteIndent) + std::wstring(text), false);
}

void ConsoleReport::Remark(std::wstring_view text)
{
    // Said once for the library, however many rounds have it to say.
    if (std::find(remarked_.begin(), remarked_.end(), text) != remarked_.end())
        return;
    remarked_.emplace_back(text);
    Print(std::wstring(NoteIndent) + std::wstring(text), true);
}

bool ConsoleReport::Relay(const Record& record)
{
    switch (record.kind)
    {
    case RecordKind::Result:
        if (auto finding = FindingOf(record))
            Take(std::move(*finding));
        return true;
    case RecordKind::Note:
        Note(record.text);
        return true;
    case RecordKind::Remark:
        Remark(record.text);
        return true;
    case RecordKind::Round:
        if (auto round = RoundOf(record))
            BeginRound(std::move(round->key), std::move(round->heading), L"the input \"" + round->input + L"\"");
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
    PrintRepeated();
    const int checks = passed_ + failed_;
    std::wstring counts = std::to_wstring(checks) + (checks == 1 ? L" check, " : L" checks, ") +
                          std::to_wstring(passed_) + L" passed, " + std::to_wstring(failed_) + L" failed";
    const auto keys = [](const std::vector<CheckId>& ids) {
        std::vector<std::wstring> names;
        names.reserve(ids.size());
        for (const CheckId id : ids)
            names.emplace_back(InfoOf(id).key);
        return Enumeration(names);
    };
    if (!notRun_.empty())
    {
        std::vector<CheckId> ids;
        for (const NotRunCheck& check : notRun_)
            ids.push_back(check.id);
        counts += L"; not run: " + keys(ids);
    }
    if (warnings_ != 0)
    {
        counts += L"; " + std::to_wstring(warnings_) + (warnings_ == 1 ? L" warning" : L" warnings");
        if (settings_.strict)
            counts += warnings_ == 1 ? L", counted as a failure (--strict)" : L", counted as failures (--strict)";
    }
    if (const auto skipped = Skipped(); !skipped.empty())
    {
        // With --only, the few that ran say it shorter than the many that did not.
        counts += !settings_.only.empty() && skipped.size() > settings_.only.size()
                      ? L"; skipped as asked: all but " + keys(settings_.only)
                      : L"; skipped as asked: " + keys(skipped);
    }
    WriteLine(L"Summary: " + counts + L": " +
              (Failed() == 0 ? L"the library keeps Korvane's contract." : L"the library breaks Korvane's contract."));
}

} // namespace korvane::tools
