#pragma once
// What an image file's own bytes tell about an address: its DWARF, else its COFF symbols; and, when they
// tell nothing, whether the file names a PDB that the system's symbol library could still be asked.
// Works on bytes already in memory, so that it can be tried on many damaged copies without files.

#include <cstdint>
#include <optional>

#include "tools/KorvaneCheck/symbols/ByteReader.h"
#include "tools/KorvaneCheck/symbols/CodePlace.h"

namespace korvane::tools
{

struct FilePlace
{
    std::optional<CodePlace> place;
    bool namesPdb = false; // no place, and the image's debug record names a PDB
    std::uint64_t imageBase = 0;
    std::uint32_t imageSize = 0;
};

FilePlace PlaceInFileContents(Bytes contents, std::uint32_t rva);

} // namespace korvane::tools
