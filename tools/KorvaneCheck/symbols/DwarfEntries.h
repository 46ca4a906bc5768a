#pragma once
// Debugging information entries: the abbreviation tables that describe their shape, and the reading of
// one entry with the attributes that say where a function lies and what it is called (every other
// attribute is skipped by its form).

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "tools/KorvaneCheck/symbols/DwarfForms.h"
#include "tools/KorvaneCheck/symbols/WorkBudget.h"

namespace korvane::tools
{

struct AbbreviatedAttribute
{
    dwarf::Attribute name{};
    dwarf::Form form{};
    std::int64_t implicitConst = 0;
};

struct Abbreviation
{
    std::uint64_t code = 0;
    dwarf::Tag tag{};
    bool hasChildren = false;
    std::vector<AbbreviatedAttribute> attributes;
};

class AbbreviationTable
{
  public:
    // The table at `offset` of .debug_abbrev; nothing when it is malformed or gives a code twice.
    static std::optional<AbbreviationTable> Read(Bytes abbrev, std::uint64_t offset, WorkBudget& budget);

    const Abbreviation* Find(std::uint64_t code) const noexcept;

  private:
    std::vector<Abbreviation> abbreviations_; // by code
};

// The tables read during one look-up, each once: a file's units mostly share a few.
class AbbreviationTables
{
  public:
    explicit AbbreviationTables(Bytes abbrev) noexcept : abbrev_(abbrev) {}

    // Null when the table at `offset` is malformed.
    const AbbreviationTable* At(std::uint64_t offset, WorkBudget& budget);

  private:
    Bytes abbrev_;
    std::map<std::uint64_t, std::optional<AbbreviationTable>> tables_;
};

struct EntryAttributes
{
    std::optional<FormValue> name;
    std::optional<FormValue> linkageName;
    std::optional<FormValue> lowPc;
    std::optional<FormValue> highPc;
    std::optional<FormValue> ranges;
    std::optional<FormValue> abstractOrigin;
    std::optional<FormValue> declarationOf;
    std::optional<FormValue> stmtList;
    std::optional<FormValue> compDir;
    std::optional<FormValue> strOffsetsBase;
    std::optional<FormValue> addrBase;
    std::optional<FormValue> rnglistsBase;
};

struct Entry
{
    std::uint64_t offset = 0;
    bool isNull = false; // the end of a list of children
    dwarf::Tag tag{};
    bool hasChildren = false;
    EntryAttributes attributes;
};

// A reader of `unit`'s entries: the whole of .debug_info up to the unit's end, so that offsets are the
// section's, placed at its first entry.
ByteReader UnitEntries(Bytes info, const DwarfUnit& unit) noexcept;

// The entry at the reader's position, which it then passes; nothing when it is malformed.
std::optional<Entry> ReadEntry(ByteReader& entries, const DwarfUnit& unit, const AbbreviationTable& table,
                               WorkBudget& budget);

// Takes from the unit's first entry what the rest of the unit needs: the bases of the index forms, then
// the base address (which may itself be an index).
void TakeUnitBases(DwarfUnit& unit, const Entry& first, const DwarfSections& sections);

} // namespace korvane::tools
