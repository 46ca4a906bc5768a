#include "tools/KorvaneCheck/symbols/DwarfPlace.h"

#include <utility>

#include "tools/KorvaneCheck/symbols/DwarfEntries.h"
#include "tools/KorvaneCheck/symbols/DwarfLines.h"
#include "tools/KorvaneCheck/symbols/DwarfRanges.h"

namespace korvane::tools
{
namespace
{

using dwarf::Tag;

// How many references (abstract_origin, specification) a name is followed through; compilers use two at
// most (an out-of-line copy of an inlined member function), and a loop of them must end.
constexpr int MaxReferenceDepth = 8;

enum class Outcome
{
    NotHere,
    Found,
    Malformed,
};

struct FunctionMatch
{
    Entry entry;
    AddressRange range;
};

bool IsCodeUnit(const DwarfUnit& unit)
{
    switch (static_cast<dwarf::UnitType>(unit.unitType))
    {
    case dwarf::UnitType::Compile:
    case dwarf::UnitType::Partial:
    case dwarf::UnitType::Skeleton:
        return true;
    default:
        return false;
    }
}

bool IsUnitEntry(const Entry& entry)
{
    return !entry.isNull &&
           (entry.tag == Tag::CompileUnit || entry.tag == Tag::PartialUnit || entry.tag == Tag::SkeletonUnit);
}

class DwarfSearch
{
  public:
    DwarfSearch(const DwarfSections& sections, std::uint64_t address, WorkBudget& budget)
        : sections_(sections), tables_(sections.abbrev), address_(address), budget_(budget)
    {
    }

    std::optional<DwarfPlace> Run()
    {
        for (std::uint64_t offset = 0; offset < sections_.info.size();)
        {
            const std::optional<DwarfUnit> unit = ReadUnitHeader(sections_.info, offset);
            if (!unit || !budget_.Spend())
                return std::nullopt;
            offset = unit->end;
            DwarfPlace place;
            switch (SearchUnit(*unit, place))
            {
            case Outcome::Found:
                return place;
            case Outcome::Malformed:
                return std::nullopt;
            case Outcome::NotHere:
                break;
            }
        }
        return std::nullopt;
    }

  private:
    // The unit's first entry, with the unit's bases taken from it; nothing when the unit is no unit of
    // code (a type unit) and Malformed when it cannot be read.
    Outcome ReadUnitEntry(DwarfUnit& unit, Entry& first, ByteReader& entries)
    {
        if (!IsCodeUnit(unit))
            return Outcome::NotHere;
        const AbbreviationTable* table = tables_.At(unit.abbrevOffset, budget_);
        if (table == nullptr)
            return Outcome::Malformed;
        entries = UnitEntries(sections_.info, unit);
        std::optional<Entry> read = ReadEntry(entries, unit, *table, budget_);
        if (!read)
            return Outcome::Malformed;
        if (!IsUnitEntry(*read))
            return Outcome::NotHere;
        first = std::move(*read);
        TakeUnitBases(unit, first, sections_);
        return Outcome::Found;
    }

    Outcome SearchUnit(DwarfUnit unit, DwarfPlace& place)
    {
        Entry first;
        ByteReader entries;
        if (const Outcome read = ReadUnitEntry(unit, first, entries); read != Outcome::Found)
            return read;
        // A unit without addresses holds no code; one whose ranges miss the address is not read further.
        if (!HasAddresses(first.attributes))
            return Outcome::NotHere;
        const RangeMatch unitMatch = RangeHolding(sections_, unit, first.attributes, address_, budget_);
        if (unitMatch.malformed)
            return Outcome::Malformed;
        if (!unitMatch.range)
            return Outcome::NotHere;

        const AbbreviationTable& table = *tables_.At(unit.abbrevOffset, budget_);
        std::optional<FunctionMatch> best;
        while (entries.Offset() < unit.end)
        {
            std::optional<Entry> entry = ReadEntry(entries, unit, table, budget_);
            if (!entry)
                return Outcome::Malformed;
            if (entry->isNull || entry->tag != Tag::Subprogram || !HasAddresses(entry->attributes))
                continue;
            const RangeMatch match = RangeHolding(sections_, unit, entry->attributes, address_, budget_);
            if (match.malformed)
                return Outcome::Malformed;
            // Nested subprograms (a GCC nested function, say) lie inside their parent: the innermost wins.
            if (match.range && (!best || match.range->Size() < best->range.Size()))
                best = FunctionMatch{std::move(*entry), *match.range};
        }
        if (!best)
            return Outcome::NotHere;

        place.function = NameOf(unit, best->entry, 0);
        if (first.attributes.stmtList)
        {
            const std::optional<std::uint64_t> lines = SectionOffsetOf(*first.attributes.stmtList);
            const std::string_view compDir =
                first.attributes.compDir ? TextOf(sections_, unit, *first.attributes.compDir).value_or("") : "";
            if (const auto line =
                    lines ? LineHolding(sections_, unit, *lines, compDir, address_, budget_) : std::nullopt)
            {
                place.file = line->file;
                place.line = line->line;
            }
        }
        return Outcome::Found;
    }

    std::string NameOf(const DwarfUnit& unit, const Entry& entry, int depth)
    {
        for (const auto& text : {entry.attributes.name, entry.attributes.linkageName})
        {
            if (!text)
                continue;
            if (const std::optional<std::string_view> name = TextOf(sections_, unit, *text); name && !name->empty())
                return std::string(*name);
        }
        if (depth == MaxReferenceDepth)
            return {};
        for (const auto& reference : {entry.attributes.abstractOrigin, entry.attributes.specification})
        {
            if (!reference)
                continue;
            const std::optional<std::uint64_t> offset = ReferenceOf(unit, *reference);
            if (!offset)
                continue;
            DwarfUnit targetUnit = unit;
            if (const std::optional<Entry> target = EntryAt(*offset, targetUnit))
            {
                std::string name = NameOf(targetUnit, *target, depth + 1);
                if (!name.empty())
                    return name;
            }
        }
        return {};
    }

    // The entry at `offset` of .debug_info; `unit` is the one it lies in, changed when another unit
    // (a reference by DW_FORM_ref_addr) holds it.
    std::optional<Entry> EntryAt(std::uint64_t offset, DwarfUnit& unit)
    {
        if (offset < unit.firstEntry || offset >= unit.end)
        {
            const std::optional<DwarfUnit> holder = UnitHolding(offset);
            if (!holder)
                return std::nullopt;
            unit = *holder;
        }
        const AbbreviationTable* table = tables_.At(unit.abbrevOffset, budget_);
        if (table == nullptr)
            return std::nullopt;
        ByteReader entries = UnitEntries(sections_.info, unit);
        entries.Seek(offset);
        std::optional<Entry> entry = ReadEntry(entries, unit, *table, budget_);
        return entry && !entry->isNull ? entry : std::nullopt;
    }

    std::optional<DwarfUnit> UnitHolding(std::uint64_t offset)
    {
        for (std::uint64_t start = 0; start <= offset && budget_.Spend();)
        {
            std::optional<DwarfUnit> unit = ReadUnitHeader(sections_.info, start);
            if (!unit)
                return std::nullopt;
            if (offset < unit->end)
            {
                Entry first;
                ByteReader entries;
                if (offset < unit->firstEntry || ReadUnitEntry(*unit, first, entries) != Outcome::Found)
                    return std::nullopt;
                return unit;
            }
            start = unit->end;
        }
        return std::nullopt;
    }

    const DwarfSections& sections_;
    AbbreviationTables tables_;
    std::uint64_t address_;
    WorkBudget& budget_;
};

} // namespace

std::optional<DwarfPlace> DwarfPlaceOf(const DwarfSections& sections, std::uint64_t address, WorkBudget& budget)
{
    if (!sections.Present())
        return std::nullopt;
    return DwarfSearch(sections, address, budget).Run();
}

} // namespace korvane::tools
