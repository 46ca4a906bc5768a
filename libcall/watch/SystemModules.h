#pragma once
// Which modules are the system's own: those in the Windows folder (System32, the side-by-side store),
// and the API sets whose names stand for them. What a library imports from them is what the session
// watches; the library and what it brings along are the modules the session watches.

#include <string_view>

#include <windows.h>

namespace korvane::libcall
{

bool IsSystemModule(HMODULE module);
bool IsSystemPath(std::wstring_view path);

// An imported DLL's name as the import table gives it: a system module that is loaded, or an API set.
bool IsSystemImport(const char* dllName);

} // namespace korvane::libcall
