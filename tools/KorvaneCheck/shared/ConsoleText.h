#pragma once
// Output of the checker, and the few ways it spells values for a person.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::tools
{

// Writes one line to standard output: UTF-16 to a console, UTF-8 to a file or a pipe.
void WriteLine(std::wstring_view line);

// `text` with every code unit that could move the cursor, start a terminal's escape or reorder the
// line (C0 and C1 controls, DEL, line and paragraph separators, direction controls, unpaired
// surrogates) spelled \x{XXXX}, so that no text a library gives or a file holds can do more in the
// report than stand for itself; at most `maxUnits` code units of it, then "...".
std::wstring Escaped(std::wstring_view text, std::size_t maxUnits = 160);

// The same in quotes, the "..." after the closing quote.
std::wstring Quoted(std::wstring_view text, std::size_t maxUnits = 40);

// `text` on one line: each run of line breaks becomes a single space, so that a message of several
// paragraphs (the program's fault reports) stays inside the line of its check.
std::wstring OneLine(std::wstring_view text);

// `value` in hexadecimal capitals, with at least `digits` digits: Hex(0x1F80, 4) is "1F80".
std::wstring Hex(std::uintmax_t value, int digits);

// `text` in lower case, for names that Windows compares without case.
std::wstring Lower(std::wstring text);

// Whether text[i] and text[i + 1] are a surrogate pair (one character beyond the BMP).
bool IsSurrogatePairAt(std::wstring_view text, std::size_t i) noexcept;

// A code unit as U+XXXX.
std::wstring CodeUnit(wchar_t unit);

// The items as a person lists them: "a", "a and b", "a, b and c".
std::wstring Enumeration(const std::vector<std::wstring>& items);

} // namespace korvane::tools
