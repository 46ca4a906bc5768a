#pragma once
// The program's texts are UTF-16; these are the only places where they meet 8-bit text.

#include <string>
#include <string_view>

namespace korvane::runtime
{

// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::wstring FromUtf8(std::string_view text);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string ToUtf8(std::wstring_view text);

// UTF-16 to the system's ANSI code page, the encoding in which GetProcAddress takes export names.
std::string ToAnsi(std::wstring_view text);

} // namespace korvane::runtime
