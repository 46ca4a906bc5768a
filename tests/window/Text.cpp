#include "tests/window/Text.h"

#include <cwchar>
#include <cwctype>
#include <iterator>

namespace korvane::tests::window
{

std::string Quoted(std::wstring_view text)
{
    // Long enough for a whole report of a broken library, which a failing check should show.
    constexpr std::size_t longest = 320;
    std::string quoted;
    if (text.size() > longest)
    {
        quoted.append("<").append(std::to_string(text.size())).append(" units starting ");
        // The 24 units are below the limit, so the recursion goes one level deep. A text of 400
        // units starts with "<400 units starting".
        return quoted.append(Quoted(text.substr(0, 24))).append(">");
    }
    std::wstring shown;
    for (const wchar_t c : text)
    {
        if (c < L' ')
        {
            // A line feed becomes \x0A, four units and a terminator, and so cannot break the
            // report line.
            wchar_t code[8];
            std::swprintf(code, std::size(code), L"\\x%02X", static_cast<unsigned>(c));
            shown += code;
        }
        else
            shown += c;
    }
    return quoted.append("\"").append(ToUtf8(shown)).append("\"");
}

std::wstring DecodeEscapes(std::wstring_view argument)
{
    std::wstring decoded;
    for (std::size_t i = 0; i < argument.size(); ++i)
    {
        // The length test comes first, so the later indexes stay inside the argument; a cut-off
        // escape is copied as it is.
        const bool escape = argument[i] == L'\\' && i + 5 < argument.size() && argument[i + 1] == L'u' &&
                            std::iswxdigit(argument[i + 2]) && std::iswxdigit(argument[i + 3]) &&
                            std::iswxdigit(argument[i + 4]) && std::iswxdigit(argument[i + 5]);
        if (escape)
        {
            decoded += static_cast<wchar_t>(std::stoul(std::wstring(argument.substr(i + 2, 4)), nullptr, 16));
            i += 5;
        }
        else
            decoded += argument[i];
    }
    return decoded;
}

} // namespace korvane::tests::window
