#include "tools/KorvaneCheck/symbols/DwarfEntries.h"

#include <algorithm>

namespace korvane::tools
{
namespace
{

using dwarf::Attribute;

// Far more than any compiler writes: past these, a table is taken for malformed rather than held in memory.
constexpr std::size_t MaxAbbreviations = 1 << 16;
constexpr std::size_t MaxAttributes = 1 << 10;

std::optional<Abbreviation> ReadAbbreviation(ByteReader& reader, std::uint64_t code, WorkBudget& budget)
{
    Abbreviation abbreviation;
    abbreviation.code = code;
    abbreviation.tag = static_cast<dwarf::Tag>(reader.Uleb());
    abbreviation.hasChildren = reader.U8() != 0;
    while (reader.Ok() && budget.Spend())
    {
        AbbreviatedAttribute attribute;
        attribute.name = static_cast<Attribute>(reader.Uleb());
        attribute.form = static_cast<dwarf::Form>(reader.Uleb());
        if (attribute.form == dwarf::Form::ImplicitConst)
            attribute.implicitConst = reader.Sleb();
        if (attribute.name == Attribute{} && attribute.form == dwarf::Form{})
            return reader.Ok() ? std::optional(std::move(abbreviation)) : std::nullopt;
        if (abbreviation.attributes.size() == MaxAttributes)
            return std::nullopt;
        abbreviation.attributes.push_back(attribute);
    }
    return std::nullopt;
}

// Where an attribute the reader acts on is kept; null for the others.
std::optional<FormValue>* Slot(EntryAttributes& attributes, Attribute name)
{
    switch (name)
    {
    case Attribute::Name:
        return &attributes.name;
    case Attribute::LinkageName:
    case Attribute::OldLinkageName:
        return &attributes.linkageName;
    case Attribute::LowPc:
        return &attributes.lowPc;
    case Attribute::HighPc:
        return &attributes.highPc;
    case Attribute::Ranges:
        return &attributes.ranges;
    case Attribute::AbstractOrigin:
        return &attributes.abstractOrigin;
    case Attribute::DeclarationOf:
        return &attributes.declarationOf;
    case Attribute::StmtList:
        return &attributes.stmtList;
    case Attribute::CompDir:
        return &attributes.compDir;
    case Attribute::StrOffsetsBase:
        return &attributes.strOffsetsBase;
    case Attribute::AddrBase:
        return &attributes.addrBase;
    case Attribute::RnglistsBase:
        return &attributes.rnglistsBase;
    default:
        return nullptr;
    }
}

} // namespace

std::optional<AbbreviationTable> AbbreviationTable::Read(Bytes abbrev, std::uint64_t offset, WorkBudget& budget)
{
    ByteReader reader(abbrev);
    reader.Seek(offset);
    AbbreviationTable table;
    while (budget.Spend())
    {
        const std::uint64_t code = reader.Uleb();
        if (!reader.Ok())
            return std::nullopt;
        if (code == 0)
            break;
        if (table.abbreviations_.size() == MaxAbbreviations)
            return std::nullopt;
        std::optional<Abbreviation> abbreviation = ReadAbbreviation(reader, code, budget);
        if (!abbreviation)
            return std::nullopt;
        table.abbreviations_.push_back(std::move(*abbreviation));
    }
    if (budget.Exhausted())
        return std::nullopt;
    auto& list = table.abbreviations_;
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
    const auto twice =
        std::adjacent_find(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.code == b.code; });
    if (twice != list.end())
        return std::nullopt;
    return table;
}

const Abbreviation* AbbreviationTable::Find(std::uint64_t code) const noexcept
{
    // Compilers number their abbreviations 1, 2, 3...: the code is then its place.
    if (code >= 1 && code <= abbreviations_.size() && abbreviations_[code - 1].code == code)
        return &abbreviations_[code - 1];
    const auto found = std::lower_bound(abbreviations_.begin(), abbreviations_.end(), code,
                                        [](const Abbreviation& a, std::uint64_t c) { return a.code < c; });
    return found != abbreviations_.end() && found->code == code ? &*found : nullptr;
}

const AbbreviationTable* AbbreviationTables::At(std::uint64_t offset, WorkBudget& budget)
{
    auto found = tables_.find(offset);
    if (found == tables_.end())
        found = tables_.emplace(offset, AbbreviationTable::Read(abbrev_, offset, budget)).first;
    return found->second ? &*found->second : nullptr;
}

ByteReader UnitEntries(Bytes info, const DwarfUnit& unit) noexcept
{
    ByteReader reader(info.first(std::min<std::uint64_t>(unit.end, info.size())));
    reader.Seek(unit.firstEntry);
    return reader;
}

std::optional<Entry> ReadEntry(ByteReader& entries, const DwarfUnit& unit, const AbbreviationTable& table,
                               WorkBudget& budget)
{
    Entry entry;
    entry.offset = entries.Offset();
    const std::uint64_t code = entries.Uleb();
    if (!entries.Ok() || !budget.Spend())
        return std::nullopt;
    if (code == 0)
    {
        entry.isNull = true;
        return entry;
    }
    const Abbreviation* abbreviation = table.Find(code);
    if (abbreviation == nullptr || !budget.Spend(abbreviation->attributes.size()))
        return std::nullopt;
    entry.tag = abbreviation->tag;
    entry.hasChildren = abbreviation->hasChildren;
    for (const AbbreviatedAttribute& attribute : abbreviation->attributes)
    {
        const FormValue value = ReadFormValue(entries, attribute.form, attribute.implicitConst, unit);
        if (std::optional<FormValue>* slot = Slot(entry.attributes, attribute.name))
            *slot = value;
    }
    if (!entries.Ok())
        return std::nullopt;
    return entry;
}

void TakeUnitBases(DwarfUnit& unit, const Entry& first, const DwarfSections& sections)
{
    const EntryAttributes& attributes = first.attributes;
    if (attributes.strOffsetsBase)
        unit.strOffsetsBase = SectionOffsetOf(*attributes.strOffsetsBase).value_or(unit.strOffsetsBase);
    if (attributes.addrBase)
        unit.addrBase = SectionOffsetOf(*attributes.addrBase).value_or(unit.addrBase);
    if (attributes.rnglistsBase)
        unit.rnglistsBase = SectionOffsetOf(*attributes.rnglistsBase).value_or(unit.rnglistsBase);
    if (attributes.lowPc)
        unit.baseAddress = AddressOf(sections, unit, *attributes.lowPc).value_or(0);
}

} // namespace korvane::tools
