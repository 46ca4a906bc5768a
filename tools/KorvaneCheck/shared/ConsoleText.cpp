#include "tools/KorvaneCheck/shared/ConsoleText.h"

#include "runtime/TextEncoding.h"

#include <algorithm>
#include <cwchar>
#include <cwctype>
#include <iterator>

#include <windows.h>

namespace korvane::tools
{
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

bool IsLineBreak(wchar_t unit)
{
    return unit == L'\r' || unit == L'\n';
}

} // namespace

void WriteLine(std::wstring_view line)
{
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
        const std::string utf8 = runtime::ToUtf8(text);
        WriteFile(out, utf8.data(), static_cast<DWORD>(utf8.size()), &written, nullptr);
    }
}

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

std::wstring OneLine(std::wstring_view text)
{
    std::wstring line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (!IsLineBreak(text[i]))
            line += text[i];
        else if (i == 0 || !IsLineBreak(text[i - 1]))
            line += L' ';
    }
    return line;
}

std::wstring CodeUnit(wchar_t unit)
{
    wchar_t text[16];
    std::swprintf(text, std::size(text), L"U+%04X", static_cast<unsigned>(unit));
    return text;
}

std::wstring Enumeration(const std::vector<std::wstring>& items)
{
    std::wstring text;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        if (i != 0)
            text += i + 1 == items.size() ? L" and " : L", ";
        text += items[i];
    }
    return text;
}

std::wstring Hex(std::uintmax_t value, int digits)
{
    wchar_t text[24];
    std::swprintf(text, std::size(text), L"%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

std::wstring Lower(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

} // namespace korvane::tools
