#pragma once
// .debug_info read on demand during one look-up: units by their offset, their first entries (with the
// bases the rest of the unit needs), any entry by its offset. Holds the abbreviation tables read so far
// and the look-up's budget.

#include <cstdint>
#include <optional>

#include "tools/KorvaneCheck/symbols/DwarfEntries.h"
#include "tools/KorvaneCheck/symbols/DwarfSections.h"
#include "tools/KorvaneCheck/symbols/WorkBudget.h"

namespace korvane::tools
{

enum class UnitEntryRead
{
    Read,
    NotCode, // a type unit, or a unit whose first entry is no unit of code
    Malformed,
};

class DwarfInfo
{
  public:
    DwarfInfo(const DwarfSections& sections, WorkBudget& budget) noexcept
        : sections_(sections), tables_(sections.abbrev), budget_(budget)
    {
    }

    const DwarfSections& Sections() const noexcept { return sections_; }
    WorkBudget& Budget() noexcept { return budget_; }

    // The unit's abbreviations; null when they are malformed.
    const AbbreviationTable* Abbreviations(const DwarfUnit& unit) { return tables_.At(unit.abbrevOffset, budget_); }

    // Reads the unit's first entry into `first`, takes the unit's bases from it and leaves `entries`
    // placed after it.
    UnitEntryRead ReadUnitEntry(DwarfUnit& unit, Entry& first, ByteReader& entries);

    // The entry at `offset` of .debug_info; `unit` is the one it lies in, changed when another unit
    // (a reference by DW_FORM_ref_addr) holds it. Nothing for a malformed entry or the end of a list.
    std::optional<Entry> EntryAt(std::uint64_t offset, DwarfUnit& unit);

  private:
    std::optional<DwarfUnit> UnitHolding(std::uint64_t offset);

    const DwarfSections& sections_;
    AbbreviationTables tables_;
    WorkBudget& budget_;
};

} // namespace korvane::tools
