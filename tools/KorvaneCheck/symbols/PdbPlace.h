#pragma once
// Where an address lies according to the PDB that an image built for the Microsoft ABI names, as the
// system's symbol library (dbghelp.dll) reads it. The library is looked up at run time in System32 and
// never linked, so that the checker starts where it is missing and uses the system's own, whatever
// version that is.
// Measured under Wine 8: its dbghelp reads the PDB that lld-link writes (clang for
// x86_64-pc-windows-msvc with /debug), found where the image's record says or beside the image, and
// gives the function (static ones too) and the line; it gives source paths as Windows paths ("Z:\..."
// for a PDB written on Linux), and names data too, which is why only addresses in code are asked.

#include <cstdint>
#include <optional>
#include <string>

#include "tools/KorvaneCheck/symbols/CodePlace.h"

namespace korvane::tools
{

// The image at `path` is given to the symbol library at `imageBase` with `imageSize` bytes, as if it
// were loaded there; the PDB is looked for where the image's debug record says and beside the image.
// Nothing when the library is missing, finds no PDB, or knows no function at the address.
std::optional<CodePlace> PdbPlaceOf(const std::wstring& path, std::uint64_t imageBase, std::uint32_t imageSize,
                                    std::uint32_t rva);

} // namespace korvane::tools
