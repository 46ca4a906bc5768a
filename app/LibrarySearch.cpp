#include "LibrarySearch.h"

#include <windows.h>

void RestrictLibrarySearch()
{
    // Windows Vista, and 7 without its update, lack SetDefaultDllDirectories.
    const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    const auto setDefaultDllDirectories = reinterpret_cast<BOOL(WINAPI*)(DWORD)>(
        reinterpret_cast<void*>(GetProcAddress(kernel32, "SetDefaultDllDirectories")));
    if (setDefaultDllDirectories != nullptr && setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS))
        return;
    // The fallback takes the current directory out of the search.
    SetDllDirectoryW(L"");
}
