#pragma once
// Where the program looks for a library and for what a library loads: beside Korvane.exe, then in the
// system folders; never the current directory, PATH or the Windows folder. The program sets it up once
// at its start; the checker sets up the same for the library it checks, whose folder stands in for
// Korvane's.

#include <string>

#include <windows.h>

namespace korvane::libcall
{

// How a library at a full path is loaded so that what it imports is searched for as Korvane's would be
// if it lay beside Korvane.exe: its own folder, then System32.
inline constexpr DWORD BesideLibrarySearch = LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32;

// Limits the process's library search to the executable's folder and the system folders. Where the
// system lacks the means (Windows Vista, 7 without its update) it at least takes the current
// directory out of the search.
void RestrictLibrarySearch();

// For the checker: also searches the folder of the library at `fullPath`, which stands in for
// Korvane.exe's.
void SearchBesideLibrary(const std::wstring& fullPath);

// Puts the DLL directory back to none in the way RestrictLibrarySearch left it.
void ClearDllDirectory();

} // namespace korvane::libcall
