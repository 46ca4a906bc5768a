#pragma once

#include <string>

namespace korvane::runtime
{

// The executable's file name without its folder, cut at its first full stop, every letter after the
// first in lower case: "Korvane" for "C:\Apps\KORVANE.EXE".
std::wstring DefaultApplicationTitle();

// The same rule applied to a given path.
std::wstring ApplicationTitleFor(const std::wstring& executablePath);

} // namespace korvane::runtime
