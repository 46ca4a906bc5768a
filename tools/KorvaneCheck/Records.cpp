/*
 * Carries messages and findings through a file as lines: one character for the kind, a space,
 * UTF-8 text and a newline. A finding is a record whose text has five fields split by tabs.
 * WriteFinding and WriteRecord build such lines, ParseRecords and FindingOf take them apart again,
 * so a change to the format must be made on both sides.
 */
#include "tools/KorvaneCheck/Records.h"

#include "runtime/TextEncoding.h"

#include <cstring>

namespace korvane::tools
{
namespace
{

HANDLE recordFile = nullptr;
CRITICAL_SECTION recordLock;

// One WriteFile per record under the lock: records of two threads never mix within a line.
void WriteBytes(const char* bytes, std::size_t size) noexcept
{
    if (recordFile == nullptr)
        return;
    EnterCriticalSection(&recordLock);
    DWORD written = 0;
    WriteFile(recordFile, bytes, static_cast<DWORD>(size), &written, nullptr);
    LeaveCriticalSection(&recordLock);
}

} // namespace

void OpenRecords(HANDLE file) noexcept
{
    InitializeCriticalSection(&recordLock);
    // Set after the lock is ready, because WriteBytes takes a handle that is not null as the sign
    // that it may enter the lock. Before this call, records are dropped.
    recordFile = file;
}

void WriteRecord(RecordKind kind, std::wstring_view text)
{
    std::string line(1, static_cast<char>(kind));
    line += ' ';
    line += runtime::ToUtf8(text);
    // A line break in the text would end the record early. Working on bytes is fine here, as UTF-8
    // uses these two values for nothing else.
    for (char& c : line)
        if (c == '\r' || c == '\n')
            c = ' ';
    line += '\n';
    WriteBytes(line.data(), line.size());
}

void WriteRecordFromHandler(RecordKind kind, const char* text) noexcept
{
    char line[512];
    line[0] = static_cast<char>(kind);
    line[1] = ' ';
    // Builds the line on the stack, without the heap. At most 509 bytes of text fit beside the
    // kind, the space and the newline; the rest is cut off. Line breaks are not replaced here, so
    // `text` must have none.
    std::size_t length = strnlen(text, sizeof line - 3);
    std::memcpy(line + 2, text, length);
    line[2 + length] = '\n';
    WriteBytes(line, length + 3);
}

void WriteFinding(const Finding& finding)
{
    // A tab inside a field would split it: the texts are for a person, a space reads the same.
    const auto field = [](std::wstring_view text) {
        std::wstring copy(text);
        for (wchar_t& c : copy)
            if (c == L'\t')
                c = L' ';
        return copy;
    };
    const wchar_t status[] = {static_cast<wchar_t>(finding.status), L'\0'};
    WriteRecord(RecordKind::Result, std::wstring(InfoOf(finding.id).key) + L'\t' + status + L'\t' +
                                        field(finding.subject) + L'\t' + field(finding.expected) + L'\t' +
                                        field(finding.found));
}

std::optional<Finding> FindingOf(const Record& record)
{
    if (record.kind != RecordKind::Result)
        return std::nullopt;
    std::vector<std::wstring_view> fields;
    std::wstring_view rest = record.text;
    // Splits at the first four tabs only and leaves the remainder as the fifth field. With fewer
    // tabs there are fewer than five fields, and the record is refused.
    for (std::size_t tab = rest.find(L'\t'); fields.size() < 4 && tab != std::wstring_view::npos;
         tab = rest.find(L'\t'))
    {
        fields.push_back(rest.substr(0, tab));
        rest.remove_prefix(tab + 1);
    }
    fields.push_back(rest);
    if (fields.size() != 5 || fields[1].size() != 1)
        return std::nullopt;
    const auto id = FindCheck(fields[0]);
    const auto status = static_cast<Status>(fields[1][0]);
    // The cast above accepts any character, so the status is checked against the known ones before
    // it is used.
    if (!id || (status != Status::Pass && status != Status::Fail && status != Status::Warning))
        return std::nullopt;
    return Finding{*id, status, std::wstring(fields[2]), std::wstring(fields[3]), std::wstring(fields[4])};
}

std::vector<Record> ParseRecords(std::string_view written)
{
    std::vector<Record> records;
    std::size_t start = 0;
    // Only text closed by a newline counts, so a last record that was cut short is dropped. The
    // kind is passed on unchecked.
    for (std::size_t end = written.find('\n'); end != std::string_view::npos; end = written.find('\n', start))
    {
        const std::string_view line = written.substr(start, end - start);
        start = end + 1;
        if (line.size() < 2 || line[1] != ' ')
            continue;
        records.push_back({static_cast<RecordKind>(line[0]), runtime::FromUtf8(line.substr(2))});
    }
    return records;
}

} // namespace korvane::tools
