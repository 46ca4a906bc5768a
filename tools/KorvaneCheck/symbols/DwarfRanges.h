#pragma once
// Which addresses an entry covers: its low_pc and high_pc, or its range list (.debug_ranges up to DWARF 4,
// .debug_rnglists from DWARF 5, directly or through the unit's table of offsets).

#include <cstdint>
#include <optional>

#include "tools/KorvaneCheck/symbols/DwarfEntries.h"

namespace korvane::tools
{

struct AddressRange
{
    std::uint64_t begin = 0;
    std::uint64_t end = 0; // just past the last address

    bool Holds(std::uint64_t address) const noexcept { return address >= begin && address < end; }
    std::uint64_t Size() const noexcept { return end - begin; }
};

struct RangeMatch
{
    bool malformed = false;
    std::optional<AddressRange> range; // the one of the entry's ranges that holds the address
};

// Whether the entry has addresses at all: low_pc or ranges.
bool HasAddresses(const EntryAttributes& attributes) noexcept;

// The range of the entry that holds `address`, if any.
RangeMatch RangeHolding(const DwarfSections& sections, const DwarfUnit& unit, const EntryAttributes& attributes,
                        std::uint64_t address, WorkBudget& budget);

} // namespace korvane::tools
