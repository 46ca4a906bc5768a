#pragma once
// Names read from a library's file or image, decoded as the loader decodes them. (The report spells
// them with Escaped(), ConsoleText.h, so that no byte a file holds can do more than stand for itself.)

#include <string>
#include <string_view>

namespace korvane::tools
{

// The loader's reading of an 8-bit name (import and export names): each byte widened to one code unit,
// so that E9 is U+00E9 whatever the code page, and bytes that are no UTF-8 stay what they are.
std::wstring Widened(std::string_view bytes);

} // namespace korvane::tools
