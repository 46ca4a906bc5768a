#include "libcall/state/LibrarySearch.h"

#include "runtime/win32/SystemFunction.h"

namespace korvane::libcall
{
namespace
{

bool HasSafeSearch()
{
    static const bool has =
        runtime::SystemFunction<BOOL(WINAPI*)(DWORD)>(L"kernel32.dll", "SetDefaultDllDirectories") != nullptr;
    return has;
}

} // namespace

void RestrictLibrarySearch()
{
    const auto setDefaultDllDirectories =
        runtime::SystemFunction<BOOL(WINAPI*)(DWORD)>(L"kernel32.dll", "SetDefaultDllDirectories");
    if (setDefaultDllDirectories != nullptr && setDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS))
        return;
    // The fallback takes the current directory out of the search.
    SetDllDirectoryW(L"");
}

void SearchBesideLibrary(const std::wstring& fullPath)
{
    const auto slash = fullPath.find_last_of(L"\\/");
    if (slash != std::wstring::npos)
        AddDllDirectory(fullPath.substr(0, slash).c_str());
}

void ClearDllDirectory()
{
    // Without the safe search, an empty DLL directory is what keeps the current directory out.
    SetDllDirectoryW(HasSafeSearch() ? nullptr : L"");
}

} // namespace korvane::libcall
