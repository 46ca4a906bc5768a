#pragma once
// The DWARF sections of an image, as GCC and Clang for mingw-w64 leave them in the file: sections named
// like their ELF equivalents (long names, through the COFF string table). Offsets between them are
// section-relative; addresses in them are virtual addresses at the image's preferred base.

#include "tools/KorvaneCheck/symbols/ByteReader.h"
#include "tools/KorvaneCheck/symbols/PeImage.h"

namespace korvane::tools
{

struct DwarfSections
{
    Bytes info;
    Bytes abbrev;
    Bytes line;
    Bytes str;
    Bytes lineStr;    // DWARF 5
    Bytes ranges;     // DWARF 4 and before
    Bytes rnglists;   // DWARF 5
    Bytes addr;       // DWARF 5
    Bytes strOffsets; // DWARF 5
    // Where the two string sections would lie in memory at the image's preferred base: Clang 14's
    // DWARF 5 line tables for mingw-w64, as lld 14 links them, give their texts (DW_FORM_line_strp) as
    // the low 32 bits of that address plus the offset, rather than as the offset alone.
    std::uint64_t strAddress = 0;
    std::uint64_t lineStrAddress = 0;

    static DwarfSections Of(const PeImage& image) noexcept;
    bool Present() const noexcept { return !info.empty() && !abbrev.empty(); }
};

} // namespace korvane::tools
