#include "tools/KorvaneCheck/shared/ChildCommand.h"

#include <array>
#include <cwchar>

namespace korvane::tools
{
namespace
{

constexpr std::array<std::wstring_view, 3> kindNames{L"round", L"generated", L"leaks"};

// A path or a file name as one word of a command line: quoted. Windows file names hold no quotes, but a
// folder may end in backslashes ("C:\dumps\"), and those before the closing quote would escape it:
// doubled, they stand for themselves.
std::wstring Quote(const std::wstring& text)
{
    std::wstring quoted = L"\"" + text;
    for (std::size_t end = text.size(); end > 0 && text[end - 1] == L'\\'; --end)
        quoted += L'\\';
    return quoted + L"\"";
}

std::optional<unsigned long long> Whole(const std::wstring& word)
{
    if (word.empty() || word[0] == L'-')
        return std::nullopt;
    wchar_t* end = nullptr;
    const unsigned long long value = std::wcstoull(word.c_str(), &end, 10);
    if (*end != L'\0')
        return std::nullopt;
    return value;
}

} // namespace

std::wstring ChildTask::Words() const
{
    // "-" stands for an empty path: a quoted empty word is lost on the way.
    const auto path = [](const std::wstring& text) { return text.empty() ? std::wstring(L"-") : Quote(text); };
    return std::wstring(kindNames[static_cast<std::size_t>(kind)]) + L" " + std::to_wstring(number) + L" " +
           std::to_wstring(seed) + L" " + AllocationFailureText(failing) + L" " + path(inputFile) + L" " +
           path(dumpFolder) + L" " + std::to_wstring(records) + L" " + std::to_wstring(turn) + L" " + Quote(library);
}

std::optional<ChildTask> ChildTask::FromWords(const std::vector<std::wstring>& words)
{
    if (words.size() != 9)
        return std::nullopt;
    ChildTask task;
    bool known = false;
    for (std::size_t i = 0; i < kindNames.size(); ++i)
        if (words[0] == kindNames[i])
        {
            task.kind = static_cast<Kind>(i);
            known = true;
        }
    const auto number = Whole(words[1]);
    const auto seed = Whole(words[2]);
    const auto failing = ParseAllocationFailure(words[3]);
    const auto records = Whole(words[6]);
    const auto turn = Whole(words[7]);
    if (!known || !number || !seed || *seed > UINT32_MAX || !failing || !records || !turn || words[8].empty())
        return std::nullopt;
    task.number = static_cast<unsigned long>(*number);
    task.seed = static_cast<std::uint32_t>(*seed);
    task.failing = *failing;
    task.inputFile = words[4] == L"-" ? std::wstring() : words[4];
    task.dumpFolder = words[5] == L"-" ? std::wstring() : words[5];
    task.records = static_cast<std::uintptr_t>(*records);
    task.turn = static_cast<std::uintptr_t>(*turn);
    task.library = words[8];
    return task;
}

} // namespace korvane::tools
