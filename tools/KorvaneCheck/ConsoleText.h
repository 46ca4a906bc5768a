#pragma once
// Output of the checker, and the few ways it spells values for a person.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Writes one line to standard output: UTF-16 to a console, UTF-8 to a file or a pipe.
void WriteLine(std::wstring_view line);

// `text` in quotes, at most `maxUnits` code units of it followed by "..." when cut; control
// characters and unpaired surrogates are spelled as \x{XXXX} so that every text prints.
std::wstring Quoted(std::wstring_view text, std::size_t maxUnits = 40);

// A code unit as U+XXXX.
std::wstring CodeUnit(wchar_t unit);

// An address as 16 hexadecimal digits, as the run time's fault messages spell addresses.
std::wstring Address(std::uintptr_t address);

// The system's text for an error code of GetLastError, without its closing line break.
std::wstring SystemMessage(unsigned long error);
