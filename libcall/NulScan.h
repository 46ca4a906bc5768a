#pragma once
// Where an answer's text ends: the first NUL among the code units of its block.

#include <cstddef>

namespace korvane::libcall
{

// The number of code units before the first NUL among `units[0..count)`, or `count` when there is
// none. Reads nothing outside that range.
std::size_t UnitsBeforeNul(const wchar_t* units, std::size_t count) noexcept;

} // namespace korvane::libcall
