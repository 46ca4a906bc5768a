#include "app/LibrarySearch.h"

#include "runtime/win32/SystemFunction.h"

#include <windows.h>

namespace korvane::app
{

void RestrictLibrarySearch()
{
    // Windows Vista, and 7 without its update, lack SetDefaultDllDirectories.
    const auto setDefaultDllDirectories =
        runtime::SystemFunction<BOOL(WINAPI*)(DWORD)>(L"kernel32.dll", "SetDefaultDllDirectories");
    if (setDefaultDllDirectories != nullptr && setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS))
        return;
    // The fallback takes the current directory out of the search.
    SetDllDirectoryW(L"");
}

} // namespace korvane::app
