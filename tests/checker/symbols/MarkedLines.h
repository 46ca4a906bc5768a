#pragma once
// The test's expected lines come from the fixture's source itself: a line carries a comment
// "/* line: <marker> */", and the test asks for the marker's line rather than writing its number again.

#include <string>
#include <string_view>

namespace korvane::tools
{

// The number (from 1) of the line of the file at `source` that carries the marker; 0 when none does.
unsigned MarkedLine(const std::wstring& source, std::string_view marker);

} // namespace korvane::tools
