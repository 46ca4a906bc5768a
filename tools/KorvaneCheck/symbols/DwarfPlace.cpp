#include "tools/KorvaneCheck/symbols/DwarfPlace.h"

#include "tools/KorvaneCheck/symbols/DwarfInfo.h"
#include "tools/KorvaneCheck/symbols/DwarfLines.h"
#include "tools/KorvaneCheck/symbols/DwarfNames.h"
#include "tools/KorvaneCheck/symbols/DwarfRanges.h"

namespace korvane::tools
{
namespace
{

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

class DwarfSearch
{
  public:
    DwarfSearch(const DwarfSections& sections, std::uint64_t address, WorkBudget& budget)
        : info_(sections, budget), address_(address)
    {
    }

    std::optional<DwarfPlace> Run()
    {
        const Bytes units = info_.Sections().info;
        for (std::uint64_t offset = 0; offset < units.size();)
        {
            const std::optional<DwarfUnit> unit = ReadUnitHeader(units, offset);
            if (!unit || !info_.Budget().Spend())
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
    Outcome SearchUnit(DwarfUnit unit, DwarfPlace& place)
    {
        Entry first;
        ByteReader entries;
        switch (info_.ReadUnitEntry(unit, first, entries))
        {
        case UnitEntryRead::Read:
            break;
        case UnitEntryRead::NotCode:
            return Outcome::NotHere;
        case UnitEntryRead::Malformed:
            return Outcome::Malformed;
        }
        // A unit without addresses holds no code; one whose ranges miss the address is not read further.
        if (!HasAddresses(first.attributes))
            return Outcome::NotHere;
        const RangeMatch unitMatch = Holding(unit, first.attributes);
        if (unitMatch.malformed)
            return Outcome::Malformed;
        if (!unitMatch.range)
            return Outcome::NotHere;

        std::optional<FunctionMatch> best;
        if (const Outcome found = InnermostFunction(unit, entries, best); found != Outcome::Found)
            return found;
        place.function = FunctionName(info_, unit, best->entry);
        if (const std::optional<SourceLine> line = LineOf(unit, first))
        {
            place.file = line->file;
            place.line = line->line;
        }
        return Outcome::Found;
    }

    // The innermost function of the unit that holds the address: a subprogram, or the copy of a function
    // inlined into it, whose name then goes with the line the line program gives (a line of the inlined
    // function's body). Inner ones lie inside their parents and come after them: the smallest range
    // wins, and of equal ones the last.
    Outcome InnermostFunction(const DwarfUnit& unit, ByteReader& entries, std::optional<FunctionMatch>& best)
    {
        const AbbreviationTable& table = *info_.Abbreviations(unit);
        while (entries.Offset() < unit.end)
        {
            const std::optional<Entry> entry = ReadEntry(entries, unit, table, info_.Budget());
            if (!entry)
                return Outcome::Malformed;
            if (entry->isNull || !IsFunction(entry->tag) || !HasAddresses(entry->attributes))
                continue;
            const RangeMatch match = Holding(unit, entry->attributes);
            if (match.malformed)
                return Outcome::Malformed;
            if (match.range && (!best || match.range->Size() <= best->range.Size()))
                best = FunctionMatch{*entry, *match.range};
        }
        return best ? Outcome::Found : Outcome::NotHere;
    }

    static bool IsFunction(dwarf::Tag tag) noexcept
    {
        return tag == dwarf::Tag::Subprogram || tag == dwarf::Tag::InlinedSubroutine;
    }

    // The row of the unit's line program; a unit without one, or a malformed one, leaves the function
    // without a line.
    std::optional<SourceLine> LineOf(const DwarfUnit& unit, const Entry& first)
    {
        const DwarfSections& sections = info_.Sections();
        const std::optional<std::uint64_t> program =
            first.attributes.stmtList ? SectionOffsetOf(*first.attributes.stmtList) : std::nullopt;
        if (!program)
            return std::nullopt;
        const std::string_view compDir =
            first.attributes.compDir ? TextOf(sections, unit, *first.attributes.compDir).value_or("") : "";
        return LineHolding(sections, unit, *program, compDir, address_, info_.Budget());
    }

    RangeMatch Holding(const DwarfUnit& unit, const EntryAttributes& attributes)
    {
        return RangeHolding(info_.Sections(), unit, attributes, address_, info_.Budget());
    }

    DwarfInfo info_;
    std::uint64_t address_;
};

} // namespace

std::optional<DwarfPlace> DwarfPlaceOf(const DwarfSections& sections, std::uint64_t address, WorkBudget& budget)
{
    if (!sections.Present())
        return std::nullopt;
    return DwarfSearch(sections, address, budget).Run();
}

} // namespace korvane::tools
