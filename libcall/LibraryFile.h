#pragma once
// What a session loads and how.

#include "libcall/LibraryContract.h"
#include "libcall/state/LibrarySearch.h"

#include <string>

#include <windows.h>

namespace korvane::libcall
{

struct LibraryFile
{
    std::wstring name;   // passed to the loader as it is
    DWORD loadFlags = 0; // 0: exactly as LoadLibraryW

    // Korvane's library: the bare name, found by the search that RestrictLibrarySearch set up.
    static LibraryFile Korvanes() { return {LibraryFileName, 0}; }

    // The library at `fullPath`, loaded as Korvane would load it from beside Korvane.exe.
    static LibraryFile AtPath(std::wstring fullPath) { return {std::move(fullPath), BesideLibrarySearch}; }
};

} // namespace korvane::libcall
