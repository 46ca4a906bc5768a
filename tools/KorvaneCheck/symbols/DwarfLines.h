#pragma once
// The source file and line of an address, from a unit's line number program in .debug_line (header
// versions 2 to 5): the program is run as the format describes, row by row, until the row that covers
// the address is known.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tools/KorvaneCheck/symbols/DwarfUnit.h"
#include "tools/KorvaneCheck/symbols/DwarfSections.h"
#include "tools/KorvaneCheck/symbols/WorkBudget.h"

namespace korvane::tools
{

struct SourceLine
{
    std::string file; // joined with its directory (and the unit's, where that is relative); may be empty
    unsigned line = 0;
};

// The row of the program at `offset` of .debug_line that covers `address`; nothing when none does or the
// program is malformed. `compDir` is the unit's DW_AT_comp_dir, the base of relative paths.
std::optional<SourceLine> LineHolding(const DwarfSections& sections, const DwarfUnit& unit, std::uint64_t offset,
                                      std::string_view compDir, std::uint64_t address, WorkBudget& budget);

} // namespace korvane::tools
