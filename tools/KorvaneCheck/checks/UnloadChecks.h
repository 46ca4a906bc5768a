#pragma once
// The checks of the unload: unloaded, blocks-released.

#include <cstddef>

namespace korvane::tools
{

class CheckReport;

// Whether the library was gone after FreeLibrary.
void CheckUnloaded(bool stillLoaded, CheckReport& report);

// Whether the live blocks are as many as `blocksBefore`, counted before the load.
void CheckBlocksReleased(std::size_t blocksBefore, CheckReport& report);

} // namespace korvane::tools
