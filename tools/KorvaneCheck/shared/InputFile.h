#pragma once
// An input kept in a file, so that one command calls a library with it again: written as UTF-16 with
// its byte order mark (it keeps every code unit, unpaired surrogates too), read as UTF-16 or UTF-8
// (told apart by the mark; without one, UTF-8).

#include <optional>
#include <string>

namespace korvane::tools
{

// The text in the file at `path`; nothing when it cannot be read or is no text of either kind.
std::optional<std::wstring> ReadInputFile(const std::wstring& path);

// Writes `text` to the file at `path`; false when it cannot.
bool WriteInputFile(const std::wstring& path, const std::wstring& text);

} // namespace korvane::tools
