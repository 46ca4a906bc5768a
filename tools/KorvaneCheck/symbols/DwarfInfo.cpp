#include "tools/KorvaneCheck/symbols/DwarfInfo.h"

namespace korvane::tools
{
namespace
{

using dwarf::Tag;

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

} // namespace

UnitEntryRead DwarfInfo::ReadUnitEntry(DwarfUnit& unit, Entry& first, ByteReader& entries)
{
    if (!IsCodeUnit(unit))
        return UnitEntryRead::NotCode;
    const AbbreviationTable* table = Abbreviations(unit);
    if (table == nullptr)
        return UnitEntryRead::Malformed;
    entries = UnitEntries(sections_.info, unit);
    const std::optional<Entry> read = ReadEntry(entries, unit, *table, budget_);
    if (!read)
        return UnitEntryRead::Malformed;
    if (!IsUnitEntry(*read))
        return UnitEntryRead::NotCode;
    first = *read;
    TakeUnitBases(unit, first, sections_);
    return UnitEntryRead::Read;
}

std::optional<Entry> DwarfInfo::EntryAt(std::uint64_t offset, DwarfUnit& unit)
{
    if (offset < unit.firstEntry || offset >= unit.end)
    {
        const std::optional<DwarfUnit> holder = UnitHolding(offset);
        if (!holder)
            return std::nullopt;
        unit = *holder;
    }
    const AbbreviationTable* table = Abbreviations(unit);
    if (table == nullptr)
        return std::nullopt;
    ByteReader entries = UnitEntries(sections_.info, unit);
    entries.Seek(offset);
    const std::optional<Entry> entry = ReadEntry(entries, unit, *table, budget_);
    return entry && !entry->isNull ? entry : std::nullopt;
}

std::optional<DwarfUnit> DwarfInfo::UnitHolding(std::uint64_t offset)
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
            if (offset < unit->firstEntry || ReadUnitEntry(*unit, first, entries) != UnitEntryRead::Read)
                return std::nullopt;
            return unit;
        }
        start = unit->end;
    }
    return std::nullopt;
}

} // namespace korvane::tools
