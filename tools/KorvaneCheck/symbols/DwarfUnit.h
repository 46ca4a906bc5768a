#pragma once
// One unit of .debug_info: its header (DWARF 2 to 5, 32- or 64-bit format) and what its first entry
// says that the rest of it needs (the bases of DWARF 5's index forms, the base address of its range
// lists).

#include <cstdint>
#include <optional>

#include "tools/KorvaneCheck/symbols/ByteReader.h"

namespace korvane::tools
{

struct DwarfUnit
{
    std::uint64_t offset = 0;     // of its header in .debug_info
    std::uint64_t end = 0;        // just past its last byte
    std::uint64_t firstEntry = 0; // offset of its first entry
    std::uint16_t version = 0;
    std::uint8_t unitType = 0; // DWARF 5's; earlier units are compile units
    std::uint8_t addressSize = 0;
    std::uint8_t offsetSize = 4; // 8 in the 64-bit format
    std::uint64_t abbrevOffset = 0;

    // From the first entry; DWARF 5's defaults are the first entry past a 32-bit header of each section.
    std::uint64_t strOffsetsBase = 8;
    std::uint64_t addrBase = 8;
    std::uint64_t rnglistsBase = 12;
    std::uint64_t baseAddress = 0;
};

// The header of the unit that starts at `offset` of .debug_info; nothing when it is malformed, is of a
// version this reader does not know, or does not lie wholly in the section.
std::optional<DwarfUnit> ReadUnitHeader(Bytes info, std::uint64_t offset);

// A unit's length field: 4 bytes, or 0xffffffff and 8 bytes in the 64-bit format. Sets `offsetSize`.
std::uint64_t ReadInitialLength(ByteReader& reader, std::uint8_t& offsetSize) noexcept;

} // namespace korvane::tools
