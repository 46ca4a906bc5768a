#pragma once
// Names read from a library's file or image: decoded as the loader decodes them, and spelled so that
// no byte a file holds can do more in the report than stand for itself.

#include <cstddef>
#include <string>
#include <string_view>

namespace korvane::tools
{

// The loader's reading of an 8-bit name (import and export names): each byte widened to one code unit,
// so that E9 is U+00E9 whatever the code page, and bytes that are no UTF-8 stay what they are.
std::wstring Widened(std::string_view bytes);

// `text` with every code unit that could move the cursor, start a terminal's escape or reorder the line
// (C0 and C1 controls, DEL, line and paragraph separators, direction controls, unpaired surrogates)
// spelled \x{XXXX}, the notation of Quoted(); at most `maxUnits` code units of it, then "...".
std::wstring Escaped(std::wstring_view text, std::size_t maxUnits = 160);

} // namespace korvane::tools
