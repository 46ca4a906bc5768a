#pragma once
// A function of a system DLL that older versions of Windows lack, looked up at run time so that the
// program still starts there and falls back on what they have.

#include <windows.h>

namespace korvane::runtime
{

// `name` exported by the already loaded system module `module` as a function of type Function, or
// null where this version of Windows has none.
template <typename Function> Function SystemFunction(const wchar_t* module, const char* name) noexcept
{
    const HMODULE loaded = GetModuleHandleW(module);
    if (loaded == nullptr)
        return nullptr;
    // Through void*: a FARPROC cast straight to another function type draws a warning.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(loaded, name)));
}

} // namespace korvane::runtime
