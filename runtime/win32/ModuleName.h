#pragma once

#include <string>

#include <windows.h>

namespace korvane::runtime
{

// The full path of a loaded module (null: this process's executable), or an empty text when it has none.
std::wstring ModulePath(HMODULE module);

// The full path of this process's executable.
inline std::wstring ExecutablePath()
{
    return ModulePath(nullptr);
}

// The file name (no folder) of a loaded module, or an empty text when it has none.
std::wstring ModuleFileName(HMODULE module);

// The file name of the loaded module that holds `address`, or an empty text when none does.
std::wstring ModuleFileNameAt(const void* address);

} // namespace korvane::runtime
