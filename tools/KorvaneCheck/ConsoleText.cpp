/*
 * Prints the checker's lines and spells values so that a person can read them. WriteLine picks the
 * encoding by what standard output is; the other functions only build strings, which callers put
 * into their findings. Quoted relies on the two surrogate tests to keep pairs whole and to escape
 * lone halves.
 */
#include "ConsoleText.h"

#include <cwchar>
#include <iterator>

#include <windows.h>

namespace
{

bool IsHigh(wchar_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLow(wchar_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

std::string Utf8(std::wstring_view text)
{
    // The first call only measures. The length is passed explicitly, so the result holds no
    // closing NUL that would end up in the file.
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size, nullptr, nullptr);
    return utf8;
}

} // namespace

void WriteLine(std::wstring_view line)
{
    // A process without standard output gets null here, and the line is dropped silently.
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE)
        return;
    const std::wstring text = std::wstring(line) + L"\r\n";
    DWORD mode = 0;
    DWORD written = 0;
    // WriteConsoleW fails on anything but a console, and a file should read as UTF-8 everywhere.
    if (GetConsoleMode(out, &mode))
        WriteConsoleW(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    else
    {
        const std::string utf8 = Utf8(text);
        WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    }
}

// The limit counts units of the source, not of the output, so an escape such as \x{000A} for a
// line feed uses up one. A pair is never split: with a limit of 40, one that starts at index 39 is
// taken whole and i ends at 41.
std::wstring Quoted(std::wstring_view text, std::size_t maxUnits)
{
    std::wstring quoted = L"\"";
    std::size_t i = 0;
    while (i < text.size() && i < maxUnits)
    {
        const wchar_t unit = text[i];
        if (IsHigh(unit) && i + 1 < text.size() && IsLow(text[i + 1]))
        {
            quoted.append(text.substr(i, 2));
            i += 2;
            continue;
        }
        if (unit < 0x20 || unit == 0x7F || IsHigh(unit) || IsLow(unit))
        {
            wchar_t escape[16];
            std::swprintf(escape, std::size(escape), L"\\x{%04X}", static_cast<unsigned>(unit));
            quoted += escape;
        }
        else
            quoted += unit;
        ++i;
    }
    quoted += L"\"";
    if (i < text.size())
        quoted += L"...";
    return quoted;
}

std::wstring CodeUnit(wchar_t unit)
{
    wchar_t text[16];
    std::swprintf(text, std::size(text), L"U+%04X", static_cast<unsigned>(unit));
    return text;
}

std::wstring Address(std::uintptr_t address)
{
    wchar_t text[24];
    std::swprintf(text, std::size(text), L"%016llX", static_cast<unsigned long long>(address));
    return text;
}

std::wstring SystemMessage(unsigned long error)
{
    // FormatMessageW allocates the buffer itself and stores its address here, hence the cast
    // below. The text is copied before LocalFree gives the buffer back.
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message = length != 0 ? std::wstring(buffer, length) : L"no text for this error";
    LocalFree(buffer);
    // The system's texts end in a line break: code 5 becomes "error 5: Access is denied." on a
    // single line.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    // Some texts name the file as an insert that is not filled in here.
    if (const auto insert = message.find(L"%1"); insert != std::wstring::npos)
        message.replace(insert, 2, L"the file");
    return L"error " + std::to_wstring(error) + L": " + message;
}
