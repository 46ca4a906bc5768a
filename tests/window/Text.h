#pragma once
// Text helpers of the window driver: everything it prints is UTF-8, every text it handles is UTF-16.

#include "runtime/win32/TextEncoding.h"

#include <string>
#include <string_view>

namespace korvane::tests::window
{

// The run time's conversion for what the driver prints.
using runtime::ToUtf8;

// A text as it is printed in a report line: in quotes, control characters and long texts shortened
// so that a line stays readable ("<100000 units>" for a huge text).
std::string Quoted(std::wstring_view text);

// Decodes "\uXXXX" (four hexadecimal digits) in a command-line argument into that code unit, so that
// texts outside the console's code page can be passed; any other backslash stays as it is.
std::wstring DecodeEscapes(std::wstring_view argument);

} // namespace korvane::tests::window
