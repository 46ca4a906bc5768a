#pragma once
// What a file is, read from its first bytes, for a person told why Korvane cannot load it: a 32-bit
// or ARM library, or no Windows image at all.

#include <string>

namespace korvane::tools
{

// Whether `path` names a file (not a folder).
bool IsFile(const std::wstring& path);

// "a 32-bit (x86) library; Korvane is a 64-bit (x64) program", "no Windows library (it does not
// start with an MZ header)", ...
std::wstring DescribeUnloadableFile(const std::wstring& path);

} // namespace korvane::tools
