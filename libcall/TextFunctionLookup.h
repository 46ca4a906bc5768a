#pragma once
// The look-up of "GetMyText" in the loaded library.

#include "libcall/LibraryContract.h"

#include <windows.h>

namespace korvane::libcall
{

// The library's "GetMyText", looked up by its name in the system's ANSI code page (the name is plain
// ASCII, so the bytes are exactly "GetMyText"); null when it has no such export.
TextFunction FindTextFunction(HMODULE library);

} // namespace korvane::libcall
