#include "tools/KorvaneCheck/shared/FileText.h"

#include <cwchar>
#include <iterator>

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

bool MustEscape(wchar_t unit)
{
    return unit < 0x20 || (unit >= 0x7F && unit <= 0x9F) || unit == 0x2028 || unit == 0x2029 ||
           (unit >= 0x200E && unit <= 0x200F) || (unit >= 0x202A && unit <= 0x202E) ||
           (unit >= 0x2066 && unit <= 0x2069) || IsHigh(unit) || IsLow(unit);
}

} // namespace

std::wstring Widened(std::string_view bytes)
{
    std::wstring wide;
    wide.reserve(bytes.size());
    for (const char byte : bytes)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(byte));
    return wide;
}

std::wstring Escaped(std::wstring_view text, std::size_t maxUnits)
{
    std::wstring escaped;
    std::size_t i = 0;
    while (i < text.size() && i < maxUnits)
    {
        const wchar_t unit = text[i];
        if (IsHigh(unit) && i + 1 < text.size() && IsLow(text[i + 1]))
        {
            escaped.append(text.substr(i, 2));
            i += 2;
            continue;
        }
        if (MustEscape(unit))
        {
            wchar_t escape[16];
            std::swprintf(escape, std::size(escape), L"\\x{%04X}", static_cast<unsigned>(unit));
            escaped += escape;
        }
        else
            escaped += unit;
        ++i;
    }
    if (i < text.size())
        escaped += L"...";
    return escaped;
}

} // namespace korvane::tools
