// The built Korvane.exe that these tests read, and its resources as the loader sees them.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <type_traits>

#include <windows.h>

namespace korvane::test
{

// Full path of the executable under test: the first argument on the command line that is not a
// GoogleTest option.
std::wstring TestedExecutable();

struct ModuleRelease
{
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
using Module = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleRelease>;

// Maps the executable for reading its resources only: nothing of it runs.
Module LoadAsResources(const std::wstring& path);

// The bytes of one resource, or an empty span when the module has no such resource.
std::span<const std::byte> ResourceBytes(HMODULE module, const wchar_t* name, const wchar_t* type);

} // namespace korvane::test
