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

// Whether a DLL (by the name an import table gives it, or loaded) may have functions that make, change
// or read a window. Only the kernel's DLLs and the C and C++ run times have none; any other DLL may,
// the system's or not (a DLL of a library's own may hand on the system's functions).
bool CanReachWindows(const char* dllName);
bool CanReachWindows(HMODULE module);

} // namespace korvane::libcall
