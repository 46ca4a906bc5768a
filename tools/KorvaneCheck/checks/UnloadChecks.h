#pragma once
// The checks of the unload: unloaded, blocks-released.

#include <cstddef>
#include <string>

namespace korvane::tools
{

class Report;

// Whether the library at `path` is gone after FreeLibrary.
void CheckUnloaded(const std::wstring& path, Report& report);

// Whether the live blocks are as many as `blocksBefore`, counted before the load.
void CheckBlocksReleased(std::size_t blocksBefore, Report& report);

} // namespace korvane::tools
