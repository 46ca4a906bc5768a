#pragma once
// What a path names: a file, or something else (a folder, nothing).

#include <string>

namespace korvane::tools
{

// Whether `path` names a file (not a folder).
bool IsFile(const std::wstring& path);

} // namespace korvane::tools
