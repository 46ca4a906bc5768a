#include "Text.h"

#include <cwctype>

#include <windows.h>

namespace wd
{

std::string Narrow(std::wstring_view text)
{
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

std::string Quoted(std::wstring_view text)
{
    constexpr std::size_t longest = 120;
    std::string quoted;
    if (text.size() > longest)
    {
        quoted.append("<").append(std::to_string(text.size())).append(" units starting ");
        return quoted.append(Quoted(text.substr(0, 24))).append(">");
    }
    std::wstring shown;
    for (const wchar_t c : text)
    {
        if (c < L' ')
        {
            wchar_t code[8];
            swprintf(code, 8, L"\\x%02X", static_cast<unsigned>(c));
            shown += code;
        }
        else
            shown += c;
    }
    return quoted.append("\"").append(Narrow(shown)).append("\"");
}

std::wstring DecodeEscapes(std::wstring_view argument)
{
    std::wstring decoded;
    for (std::size_t i = 0; i < argument.size(); ++i)
    {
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

} // namespace wd
