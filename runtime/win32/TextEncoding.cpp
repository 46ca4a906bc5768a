/*
 * Converts between UTF-16 and byte encodings in two passes, the first to measure the result and
 * the second to fill a string of that size.
 */
#include "runtime/win32/TextEncoding.h"

#include <windows.h>

namespace korvane::runtime
{
namespace
{

std::string Narrow(std::wstring_view text, UINT codePage)
{
    // The system call rejects a length of zero, so empty text returns early.
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), length, narrow.data(), size, nullptr, nullptr);
    return narrow;
}

} // namespace

std::wstring FromUtf8(std::string_view text)
{
    if (text.empty())
        return {};
    const int length = static_cast<int>(text.size());
    // The explicit length keeps a terminator out of the count: the two bytes C3 A9 give a size of
    // 1.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), size);
    return wide;
}

std::string ToUtf8(std::wstring_view text)
{
    return Narrow(text, CP_UTF8);
}

std::string ToAnsi(std::wstring_view text)
{
    return Narrow(text, CP_ACP);
}

} // namespace korvane::runtime
