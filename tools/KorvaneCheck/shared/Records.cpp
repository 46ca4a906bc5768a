#include "tools/KorvaneCheck/shared/Records.h"

#include "runtime/win32/TextEncoding.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace korvane::tools
{
namespace
{

HANDLE recordFile = nullptr;
CRITICAL_SECTION recordLock;
// When the step that the findings written now judge began, in milliseconds of the performance counter
// (Wine's tick count moves in steps of up to about 16 ms): a finding's duration counts from here.
std::atomic<unsigned long long> stepStarted{0};

unsigned long long Now() noexcept
{
    return static_cast<unsigned long long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

// One WriteFile per record under the lock: records of two threads never mix within a line.
void WriteBytes(const char* bytes, std::size_t size) noexcept
{
    // The test stands before the lock because OpenRecords is what initializes the lock: a null
    // handle means the lock cannot be entered yet.
    if (recordFile == nullptr)
        return;
    EnterCriticalSection(&recordLock);
    DWORD written = 0;
    WriteFile(recordFile, bytes, static_cast<DWORD>(size), &written, nullptr);
    LeaveCriticalSection(&recordLock);
}

// What `read` makes of the words of a record of kind `kind`; nothing for a record of another kind, or
// one whose words `read` does not take (it returns false).
template <typename Value, typename Read> std::optional<Value> Decoded(const Record& record, RecordKind kind, Read read)
{
    if (record.kind != kind)
        return std::nullopt;
    std::wistringstream words(record.text);
    Value value;
    if (!read(words, value))
        return std::nullopt;
    return value;
}

// The names an enumeration's values travel by, in the enumeration's order.
template <typename Enum, std::size_t Count> struct Names
{
    std::array<std::wstring_view, Count> names;

    std::wstring_view Of(Enum value) const noexcept { return names[static_cast<std::size_t>(value)]; }
    std::optional<Enum> Find(std::wstring_view name) const noexcept
    {
        for (std::size_t i = 0; i < Count; ++i)
            if (names[i] == name)
                return static_cast<Enum>(i);
        return std::nullopt;
    }
};

constexpr Names<RoundEnd, 3> roundEndNames{{L"completed", L"not-loaded", L"no-export"}};
constexpr Names<ThreadEnding, 3> endingNames{{L"ExitThread", L"TerminateThread", L"overflow"}};

} // namespace

void OpenRecords(HANDLE file) noexcept
{
    // The lock comes first: WriteBytes takes a handle that is not null as the sign that the lock
    // is ready.
    InitializeCriticalSection(&recordLock);
    recordFile = file;
}

void WriteRecord(RecordKind kind, std::wstring_view text)
{
    std::string line(1, static_cast<char>(kind));
    line += ' ';
    line += runtime::ToUtf8(text);
    // Replacing after the conversion works because UTF-8 uses bytes below 0x80 for ASCII
    // characters only, so no other character is damaged. A CR LF pair becomes two spaces.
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
    // The kind, the space and the line break take 3 of the 512 bytes, so at most 509 bytes of text
    // are kept and the rest is cut. Line breaks are not replaced here, so the caller must pass
    // none.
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
    const unsigned long long took = Now() - stepStarted.load();
    WriteRecord(RecordKind::Result, std::wstring(InfoOf(finding.id).key) + L'\t' + status + L'\t' +
                                        std::to_wstring(took) + L'\t' + field(finding.subject) + L'\t' +
                                        field(finding.found));
}

std::optional<Finding> FindingOf(const Record& record)
{
    if (record.kind != RecordKind::Result)
        return std::nullopt;
    std::vector<std::wstring_view> fields;
    std::wstring_view rest = record.text;
    for (std::size_t tab = rest.find(L'\t'); fields.size() < 4 && tab != std::wstring_view::npos;
         tab = rest.find(L'\t'))
    {
        fields.push_back(rest.substr(0, tab));
        rest.remove_prefix(tab + 1);
    }
    fields.push_back(rest);
    if (fields.size() != 5 || fields[1].size() != 1 || fields[2].empty() ||
        fields[2].find_first_not_of(L"0123456789") != std::wstring_view::npos)
        return std::nullopt;
    const auto id = FindCheck(fields[0]);
    const auto status = static_cast<Status>(fields[1][0]);
    if (!id || (status != Status::Pass && status != Status::Fail && status != Status::Warning))
        return std::nullopt;
    const unsigned long milliseconds = std::wcstoul(std::wstring(fields[2]).c_str(), nullptr, 10);
    return Finding{*id, status, std::wstring(fields[3]), std::wstring(fields[4]), milliseconds};
}

void WriteStage(Stage stage, unsigned long load, unsigned long loads)
{
    // The leak series is one step from its first load to its end.
    if (loads == 0 || (load <= 1 && stage == Stage::Load))
        stepStarted = Now();
    std::wstring text(InfoOf(stage).key);
    if (loads != 0)
        text += L" " + std::to_wstring(load) + L" " + std::to_wstring(loads);
    WriteRecord(RecordKind::Stage, text);
}

std::optional<StageRecord> StageOf(const Record& record)
{
    return Decoded<StageRecord>(record, RecordKind::Stage, [](std::wistream& words, StageRecord& read) {
        std::wstring key;
        words >> key >> read.load >> read.loads;
        const auto stage = FindStage(key);
        read.stage = stage.value_or(Stage::Load);
        return stage.has_value();
    });
}

void WriteEnd(const RoundResult& end)
{
    WriteRecord(RecordKind::End, std::wstring(roundEndNames.Of(end.end)) + L" " + std::to_wstring(end.loadError));
}

std::optional<RoundResult> EndOf(const Record& record)
{
    return Decoded<RoundResult>(record, RecordKind::End, [](std::wistream& words, RoundResult& read) {
        std::wstring name;
        words >> name >> read.loadError;
        const auto end = roundEndNames.Find(name);
        read.end = end.value_or(RoundEnd::Completed);
        return end.has_value();
    });
}

void WriteUnhandledFromHandler(unsigned long code, const void* address, bool otherThread, const char* module) noexcept
{
    // Code, address, thread word and their spaces take 32 characters, which leaves 367 for the
    // module before snprintf cuts it. The result always fits the 509 bytes that
    // WriteRecordFromHandler keeps.
    char text[400];
    std::snprintf(text, sizeof text, "%08lX %016llX %s %s", code,
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)),
                  otherThread ? "other" : "round", module);
    WriteRecordFromHandler(RecordKind::Unhandled, text);
}

std::optional<UnhandledRecord> UnhandledOf(const Record& record)
{
    return Decoded<UnhandledRecord>(record, RecordKind::Unhandled,
                                    [](std::wistream& words, UnhandledRecord& unhandled) {
                                        std::wstring code;
                                        std::wstring thread;
                                        words >> code >> unhandled.address >> thread;
                                        std::getline(words >> std::ws, unhandled.module);
                                        unhandled.code = std::wcstoul(code.c_str(), nullptr, 16);
                                        unhandled.otherThread = thread == L"other";
                                        return !code.empty();
                                    });
}

void WriteThreadEnded(const ThreadEndedRecord& ended)
{
    WriteRecord(RecordKind::ThreadEnded,
                std::wstring(endingNames.Of(ended.how)) + L" " + std::to_wstring(ended.exitCode));
}

std::optional<ThreadEndedRecord> ThreadEndedOf(const Record& record)
{
    return Decoded<ThreadEndedRecord>(record, RecordKind::ThreadEnded,
                                      [](std::wistream& words, ThreadEndedRecord& ended) {
                                          std::wstring how;
                                          words >> how >> ended.exitCode;
                                          const auto ending = endingNames.Find(how);
                                          ended.how = ending.value_or(ThreadEnding::ExitThread);
                                          return ending.has_value();
                                      });
}

void WriteRound(const RoundRecord& round)
{
    stepStarted = Now();
    WriteRecord(RecordKind::Round, round.key + L'\t' + round.input + L'\t' + round.heading);
}

std::optional<RoundRecord> RoundOf(const Record& record)
{
    if (record.kind != RecordKind::Round)
        return std::nullopt;
    const std::size_t first = record.text.find(L'\t');
    const std::size_t second = first == std::wstring::npos ? first : record.text.find(L'\t', first + 1);
    if (second == std::wstring::npos)
        return std::nullopt;
    return RoundRecord{record.text.substr(0, first), record.text.substr(first + 1, second - first - 1),
                       record.text.substr(second + 1)};
}

std::vector<Record> ParseRecords(std::string_view written)
{
    std::vector<Record> records;
    std::size_t start = 0;
    // In "N hi", a line break and "S lo", the first record ends at 4 and the next search starts at
    // 5; it finds no line break, so "S lo" is left out.
    for (std::size_t end = written.find('\n'); end != std::string_view::npos; end = written.find('\n', start))
    {
        const std::string_view line = written.substr(start, end - start);
        start = end + 1;
        // The shortest record is a kind and a space, with empty text. The letter itself is not
        // checked: a kind nobody knows is passed on, and the decoding functions return nothing for
        // it.
        if (line.size() < 2 || line[1] != ' ')
            continue;
        records.push_back({static_cast<RecordKind>(line[0]), runtime::FromUtf8(line.substr(2))});
    }
    return records;
}

} // namespace korvane::tools
