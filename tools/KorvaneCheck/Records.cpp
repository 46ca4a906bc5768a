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
    recordFile = file;
}

void WriteRecord(RecordKind kind, std::wstring_view text)
{
    std::string line(1, static_cast<char>(kind));
    line += ' ';
    line += runtime::ToUtf8(text);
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
    std::size_t length = strnlen(text, sizeof line - 3);
    std::memcpy(line + 2, text, length);
    line[2 + length] = '\n';
    WriteBytes(line, length + 3);
}

std::vector<Record> ParseRecords(std::string_view written)
{
    std::vector<Record> records;
    std::size_t start = 0;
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
