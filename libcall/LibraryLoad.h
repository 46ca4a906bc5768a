#pragma once
// The first and last steps of a call: load the library, and (when its owner lets go) unload it.

#include "runtime/win32/HandleOwner.h"

#include <windows.h>

namespace korvane::libcall
{

// Loads the library `name` with LoadLibraryExW and `flags` (0: exactly as LoadLibraryW) while the
// system's own error boxes for bad images and missing media are off for this thread, so that a
// broken file makes no dialog of its own. An empty owner when it cannot be loaded; GetLastError then
// tells why.
runtime::ModuleOwner LoadLibraryQuietly(const wchar_t* name, DWORD flags = 0);

} // namespace korvane::libcall
