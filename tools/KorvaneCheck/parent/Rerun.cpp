#include "tools/KorvaneCheck/parent/Rerun.h"

#include "tools/KorvaneCheck/parent/Options.h"
#include "tools/KorvaneCheck/shared/AllocationFailure.h"
#include "tools/KorvaneCheck/shared/CheckInputs.h"
#include "tools/KorvaneCheck/shared/FileText.h"
#include "tools/KorvaneCheck/shared/InputFile.h"

#include <string_view>

#include <windows.h>

namespace korvane::tools
{
namespace
{

constexpr std::wstring_view GeneratedPrefix = L"generated-";

std::wstring Word(const std::wstring& text)
{
    return text.find_first_of(L" \t\"") == std::wstring::npos && !text.empty() ? text : L"\"" + text + L"\"";
}

// The folder a generated input is kept in: the minidumps' if there is one, else the user's temporary one.
std::wstring InputFolder(const Options& options)
{
    if (!options.dumpFolder.empty())
        return options.dumpFolder;
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    return length == 0 || length > MAX_PATH ? std::wstring(L".") : std::wstring(temp, length);
}

// The generated input numbered `number` of `seed`, in a file of its own; empty when it cannot be written.
std::wstring GeneratedInputFile(const Options& options, const std::wstring& given, std::uint32_t seed,
                                unsigned long number)
{
    const std::wstring text = GeneratedInputs(seed, static_cast<unsigned>(number)).back().text;
    const std::wstring path = FileNamedAfter(
        InputFolder(options), given, L"-seed" + std::to_wstring(seed) + L"-" + std::to_wstring(number) + L".txt");
    return WriteInputFile(path, text) ? path : std::wstring();
}

std::wstring RoundWords(const Options& options, const std::wstring& given, std::uint32_t seed,
                        const std::wstring& round)
{
    if (round == L"imports")
        return L"--rounds imports --only import-found";
    if (round == L"load")
        return {};
    if (round == L"file")
        return L"--input-file " + Word(options.inputFile);
    if (round == L"leaks")
        return L"--rounds ascii,leaks --repeat " + std::to_wstring(options.repeat); // the series follows a round
    if (round == L"alloc-fails")
        return L"--rounds alloc-fails --fail-alloc " + AllocationFailureText(options.failing);
    if (round.starts_with(GeneratedPrefix))
    {
        const unsigned long number = std::wcstoul(round.c_str() + GeneratedPrefix.size(), nullptr, 10);
        if (number != 0 && number <= options.generated)
        {
            const std::wstring file = GeneratedInputFile(options, given, seed, number);
            if (!file.empty())
                return L"--input-file " + Word(file);
        }
        return L"--rounds generated --generated " + std::to_wstring(options.generated) + L" --seed " +
               std::to_wstring(seed);
    }
    return L"--rounds " + round;
}

} // namespace

std::wstring RerunCommandLine(const Options& options, const std::wstring& given, std::uint32_t seed,
                              const std::wstring& round)
{
    std::wstring command = L"KorvaneCheck";
    if (const std::wstring words = RoundWords(options, given, seed, round); !words.empty())
        command += L" " + words;
    if (options.timeoutSeconds != Options{}.timeoutSeconds)
        command += L" --timeout " + std::to_wstring(options.timeoutSeconds);
    return command + L" " + Word(given);
}

} // namespace korvane::tools
