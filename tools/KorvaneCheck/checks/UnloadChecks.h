#pragma once
// The checks of the unload: unloaded, blocks-released.

#include <cstddef>

namespace korvane::tools
{

class Report;

// Whether the library was gone after FreeLibrary.
void CheckUnloaded(bool stillLoaded, Report& report);

// Whether the live blocks are as many as `blocksBefore`, counted before the load.
void CheckBlocksReleased(std::size_t blocksBefore, Report& report);

} // namespace korvane::tools
