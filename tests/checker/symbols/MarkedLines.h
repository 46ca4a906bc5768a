#pragma once
// The test's expected lines come from the fixtures' sources themselves: a line carries a comment
// "/* line: <marker> */", and the test asks for the marker's line rather than writing its number again.

#include <string_view>

namespace korvane::tools
{

// The number (from 1) of the line of `source`, a file of the test's folder, that carries the marker; 0
// when none does.
unsigned MarkedLine(std::wstring_view source, std::string_view marker);

} // namespace korvane::tools
