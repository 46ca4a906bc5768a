#pragma once
// Names read from a library's file or image, decoded as the loader decodes them (the report spells them
// with Escaped(), ConsoleText.h, so that no byte a file holds can do more than stand for itself), and
// the names of the files the checker writes about a library.

#include <string>
#include <string_view>

namespace korvane::tools
{

// The loader's reading of an 8-bit name (import and export names): each byte widened to one code unit,
// so that E9 is U+00E9 whatever the code page, and bytes that are no UTF-8 stay what they are.
std::wstring Widened(std::string_view bytes);

// "<folder>\<the library's file name without its extension><rest>": a file the checker writes about
// the library at `library` (a minidump, a generated input).
std::wstring FileNamedAfter(const std::wstring& folder, const std::wstring& library, std::wstring_view rest);

} // namespace korvane::tools
