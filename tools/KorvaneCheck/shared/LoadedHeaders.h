#pragma once
// The NT headers of a module the loader has mapped, which it checked as it mapped it. (What comes
// from a file or from a library's tables is read with bounds instead: PeImports.h, ExportNames.h.)

#include <windows.h>

namespace korvane::tools
{

inline const IMAGE_NT_HEADERS64& LoadedHeaders(HMODULE module) noexcept
{
    const auto* const base = reinterpret_cast<const unsigned char*>(module);
    const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    return *reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
}

} // namespace korvane::tools
