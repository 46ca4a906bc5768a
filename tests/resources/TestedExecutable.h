// The built Korvane.exe that these tests read, and its resources as the loader sees them.
#pragma once

#include "runtime/win32/HandleOwner.h"

#include <cstddef>
#include <span>
#include <string>

#include <windows.h>

namespace korvane::tests::resources
{

// Full path of the executable under test: the first argument on the command line that is not a
// GoogleTest option.
std::wstring TestedExecutable();

// Maps the executable for reading its resources only: nothing of it runs.
runtime::ModuleOwner LoadAsResources(const std::wstring& path);

// The bytes of one resource, or an empty span when the module has no such resource.
std::span<const std::byte> ResourceBytes(HMODULE module, const wchar_t* name, const wchar_t* type);

} // namespace korvane::tests::resources
