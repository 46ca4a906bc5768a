#pragma once
// The names a loaded library exports, read from its export directory: what the checker shows when
// GetMyText is not among them, since the usual cause is a near miss (a C++ mangled name, a suffix).

#include <string>
#include <vector>

#include <windows.h>

namespace korvane::tools
{

// The exported names of a library loaded as an image (not as a data file).
std::vector<std::wstring> ExportNames(HMODULE module);

// Those of `names` that contain "GetMyText" in any case.
std::vector<std::wstring> NearMisses(const std::vector<std::wstring>& names);

} // namespace korvane::tools
