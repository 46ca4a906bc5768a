/*
 * Writes the report's lines and spells values for them. Escaped and Quoted share one loop that
 * escapes, keeps to the length limit and tells how far it came, from which they see whether to add
 * the dots. WriteLine escapes nothing itself, so text from a library or a file has to go through
 * one of those two first. No state is kept between calls.
 */
#include "tools/KorvaneCheck/shared/ConsoleText.h"

#include "runtime/win32/TextEncoding.h"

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

// What could move the cursor, start a terminal's escape or reorder the line: C0 and C1 controls, DEL,
// line and paragraph separators, direction controls, and unpaired surrogates.
bool MustEscape(wchar_t unit)
{
    // Both surrogate tests can stand here only because EscapeInto takes whole pairs before it
    // asks.
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == 0x2028 || unit == 0x2029 ||
           (unit >= 0x200E && unit <= 0x200F) || (unit >= 0x202A && unit <= 0x202E) ||
           (unit >= 0x2066 && unit <= 0x2069) || IsHigh(unit) || IsLow(unit);
}

// Appends at most `maxUnits` code units of `text` to `out`, escaped; returns how many it took.
std::size_t EscapeInto(std::wstring_view text, std::size_t maxUnits, std::wstring& out)
{
    std::size_t i = 0;
    // The limit counts units of the input, not of the output, where one escaped unit takes eight.
    // A pair that starts inside the limit is taken whole: with a limit of 2, "a" and a pair end at
    // i = 3.
    while (i < text.size() && i < maxUnits)
    {
        const wchar_t unit = text[i];
        if (IsSurrogatePairAt(text, i))
        {
            out.append(text.substr(i, 2));
            i += 2;
            continue;
        }
        if (MustEscape(unit))
        {
            wchar_t escape[16];
            std::swprintf(escape, std::size(escape), L"\\x{%04X}", static_cast<unsigned>(unit));
            out += escape;
        }
        else
            out += unit;
        ++i;
    }
    return i;
}

bool IsLineBreak(wchar_t unit)
{
    return unit == L'\r' || unit == L'\n';
}

} // namespace

void WriteLine(std::wstring_view line)
{
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    // A process may have no standard output at all; the line is then dropped without an error.
    if (out == nullptr || out == INVALID_HANDLE_VALUE)
        return;
    const std::wstring text = std::wstring(line) + L"\r\n";
    // The mode's value is not used: whether the call succeeds is what tells a console from a file
    // or a pipe.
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

bool IsSurrogatePairAt(std::wstring_view text, std::size_t i) noexcept
{
    // The bounds test comes first, so a high half at the very end is unpaired and nothing past the
    // text is read.
    return i + 1 < text.size() && IsHigh(text[i]) && IsLow(text[i + 1]);
}

std::wstring Escaped(std::wstring_view text, std::size_t maxUnits)
{
    std::wstring escaped;
    if (EscapeInto(text, maxUnits, escaped) < text.size())
        escaped += L"...";
    return escaped;
}

std::wstring Quoted(std::wstring_view text, std::size_t maxUnits)
{
    std::wstring quoted = L"\"";
    const std::size_t taken = EscapeInto(text, maxUnits, quoted);
    quoted += L"\"";
    // The dots stand outside the quotes so that they cannot be taken for part of the text: "abc"
    // with a limit of 2 gives "ab"... here.
    if (taken < text.size())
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
        // The separator goes in front of an item and depends on whether that item is the last; no
        // items give an empty text.
        if (i != 0)
            text += i + 1 == items.size() ? L" and " : L", ";
        text += items[i];
    }
    return text;
}

std::wstring Hex(std::uintmax_t value, int digits)
{
    wchar_t text[24];
    // The width comes from `digits` and only pads, never cuts: Hex(0x12345, 4) is "12345". The
    // buffer holds 23 digits and the terminator, so `digits` must not exceed 23.
    std::swprintf(text, std::size(text), L"%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

std::wstring Lower(std::wstring text)
{
    // Maps unit by unit under the C runtime's current locale, so the length stays the same.
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

} // namespace korvane::tools
