#include "runtime/win32/ModuleName.h"

namespace korvane::runtime
{

std::wstring ModulePath(HMODULE module)
{
    std::wstring path(MAX_PATH, L'\0');
    // The longest path the system has: a longer answer than that is no path.
    while (path.size() <= 32768)
    {
        const DWORD length = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size())
        {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
    return {};
}

std::wstring ModuleFileName(HMODULE module)
{
    const std::wstring full = ModulePath(module);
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
