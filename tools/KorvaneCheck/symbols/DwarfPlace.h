#pragma once
// Where an address lies according to an image's DWARF: the function (the innermost DW_TAG_subprogram or
// DW_TAG_inlined_subroutine whose addresses hold it, named as DwarfNames.h says) and the row of its
// unit's line program. Units are skipped by their own ranges, so only the unit that holds the address is
// read entry by entry.

#include <cstdint>
#include <optional>
#include <string>

#include "tools/KorvaneCheck/symbols/DwarfSections.h"
#include "tools/KorvaneCheck/symbols/WorkBudget.h"

namespace korvane::tools
{

struct DwarfPlace
{
    std::string function; // UTF-8, as the DWARF spells it; empty when the subprogram has no name
    std::string file;     // empty, and line 0, when the line program has no row for the address
    unsigned line = 0;
};

// `address` is a virtual address at the image's preferred base, as the DWARF gives them. Nothing when
// no subprogram holds the address, or when the units read on the way are malformed or the budget runs
// out.
std::optional<DwarfPlace> DwarfPlaceOf(const DwarfSections& sections, std::uint64_t address, WorkBudget& budget);

} // namespace korvane::tools
