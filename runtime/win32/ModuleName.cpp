/*
 * Asks the loader for module paths, growing the buffer for the executable's own path but using a
 * fixed one for other modules.
 */
#include "runtime/win32/ModuleName.h"

#include <iterator>

namespace korvane::runtime
{

std::wstring ExecutablePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;)
    {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A length equal to the buffer size means the path was cut off, so the buffer doubles,
        // from 260 to 520 and on. A failed call returns 0 and ends the loop with an empty path.
        if (length < path.size())
        {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring ModuleFileName(HMODULE module)
{
    wchar_t path[MAX_PATH * 2];
    const DWORD length = GetModuleFileNameW(module, path, static_cast<DWORD>(std::size(path)));
    if (length == 0 || length >= std::size(path))
        return {};
    const std::wstring full(path, length);
    const auto slash = full.find_last_of(L"\\/");
    return slash == std::wstring::npos ? full : full.substr(slash + 1);
}

std::wstring ModuleFileNameAt(const void* address)
{
    HMODULE module = nullptr;
    // The reference count is left unchanged, so there is no handle to free afterwards.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return {};
    return ModuleFileName(module);
}

} // namespace korvane::runtime
