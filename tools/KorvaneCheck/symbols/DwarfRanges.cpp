#include "tools/KorvaneCheck/symbols/DwarfRanges.h"

namespace korvane::tools
{
namespace
{

using dwarf::RangeListEntry;

constexpr RangeMatch Malformed{true, std::nullopt};

// An address plus a length; nothing when the sum leaves the address space.
std::optional<std::uint64_t> Past(std::uint64_t start, std::uint64_t length)
{
    return length <= UINT64_MAX - start ? std::optional(start + length) : std::nullopt;
}

RangeMatch Match(std::uint64_t address, std::uint64_t begin, std::uint64_t end)
{
    const AddressRange range{begin, end};
    return range.Holds(address) ? RangeMatch{false, range} : RangeMatch{};
}

RangeMatch LowHigh(const DwarfSections& sections, const DwarfUnit& unit, const EntryAttributes& attributes,
                   std::uint64_t address)
{
    const std::optional<std::uint64_t> low = AddressOf(sections, unit, *attributes.lowPc);
    if (!low)
        return Malformed;
    if (!attributes.highPc)
    {
        const std::optional<std::uint64_t> next = Past(*low, 1); // a single address
        return next ? Match(address, *low, *next) : Malformed;
    }
    // high_pc is an address in the address forms, and in the constant forms the size from low_pc.
    std::optional<std::uint64_t> high;
    if (IsAddressForm(attributes.highPc->form))
        high = AddressOf(sections, unit, *attributes.highPc);
    else if (const std::optional<std::uint64_t> size = ConstantOf(*attributes.highPc))
        high = Past(*low, *size);
    return high ? Match(address, *low, *high) : Malformed;
}

// .debug_ranges: pairs of addresses relative to a base, a pair whose first is all ones setting the base,
// two zeros ending the list.
RangeMatch OldRangeList(const DwarfSections& sections, const DwarfUnit& unit, std::uint64_t offset,
                        std::uint64_t address, WorkBudget& budget)
{
    const std::uint64_t baseSelection = unit.addressSize == 8 ? UINT64_MAX : UINT32_MAX;
    std::uint64_t base = unit.baseAddress;
    ByteReader reader(sections.ranges);
    reader.Seek(offset);
    while (budget.Spend())
    {
        const std::uint64_t begin = reader.Unsigned(unit.addressSize);
        const std::uint64_t end = reader.Unsigned(unit.addressSize);
        if (!reader.Ok())
            return Malformed;
        if (begin == 0 && end == 0)
            return {};
        if (begin == baseSelection)
        {
            base = end;
            continue;
        }
        const std::optional<std::uint64_t> from = Past(base, begin);
        const std::optional<std::uint64_t> to = Past(base, end);
        if (!from || !to)
            return Malformed;
        if (const RangeMatch match = Match(address, *from, *to); match.range)
            return match;
    }
    return Malformed;
}

// .debug_rnglists: entries of kinds, each saying how its addresses are given.
RangeMatch RangeList(const DwarfSections& sections, const DwarfUnit& unit, std::uint64_t offset, std::uint64_t address,
                     WorkBudget& budget)
{
    std::uint64_t base = unit.baseAddress;
    ByteReader reader(sections.rnglists);
    reader.Seek(offset);
    const auto indexed = [&] { return IndexedAddress(sections, unit, reader.Uleb()); };
    while (budget.Spend())
    {
        std::optional<std::uint64_t> begin;
        std::optional<std::uint64_t> end;
        switch (static_cast<RangeListEntry>(reader.U8()))
        {
        case RangeListEntry::EndOfList:
            return reader.Ok() ? RangeMatch{} : Malformed;
        case RangeListEntry::BaseAddressx:
            if (const std::optional<std::uint64_t> newBase = indexed())
            {
                base = *newBase;
                continue;
            }
            return Malformed;
        case RangeListEntry::BaseAddress:
            base = reader.Unsigned(unit.addressSize);
            continue;
        case RangeListEntry::StartxEndx:
            begin = indexed();
            end = indexed();
            break;
        case RangeListEntry::StartxLength:
            begin = indexed();
            end = begin ? Past(*begin, reader.Uleb()) : std::nullopt;
            break;
        case RangeListEntry::OffsetPair:
            begin = Past(base, reader.Uleb());
            end = Past(base, reader.Uleb());
            break;
        case RangeListEntry::StartEnd:
            begin = reader.Unsigned(unit.addressSize);
            end = reader.Unsigned(unit.addressSize);
            break;
        case RangeListEntry::StartLength:
            begin = reader.Unsigned(unit.addressSize);
            end = Past(*begin, reader.Uleb());
            break;
        default:
            return Malformed;
        }
        if (!reader.Ok() || !begin || !end)
            return Malformed;
        if (const RangeMatch match = Match(address, *begin, *end); match.range)
            return match;
    }
    return Malformed;
}

} // namespace

bool HasAddresses(const EntryAttributes& attributes) noexcept
{
    return attributes.lowPc.has_value() || attributes.ranges.has_value();
}

RangeMatch RangeHolding(const DwarfSections& sections, const DwarfUnit& unit, const EntryAttributes& attributes,
                        std::uint64_t address, WorkBudget& budget)
{
    if (attributes.ranges)
    {
        if (unit.version < 5)
        {
            const std::optional<std::uint64_t> offset = SectionOffsetOf(*attributes.ranges);
            return offset ? OldRangeList(sections, unit, *offset, address, budget) : Malformed;
        }
        std::optional<std::uint64_t> offset;
        if (attributes.ranges->form == dwarf::Form::Rnglistx)
        {
            // An index into the offsets that follow the unit's range-list header, counted from there.
            ByteReader table(sections.rnglists);
            const std::uint64_t index = attributes.ranges->number;
            if (index > sections.rnglists.size() / unit.offsetSize)
                return Malformed;
            table.Seek(unit.rnglistsBase);
            table.Skip(index * unit.offsetSize);
            const std::uint64_t relative = table.Unsigned(unit.offsetSize);
            offset = table.Ok() ? Past(unit.rnglistsBase, relative) : std::nullopt;
        }
        else
        {
            offset = SectionOffsetOf(*attributes.ranges);
        }
        return offset ? RangeList(sections, unit, *offset, address, budget) : Malformed;
    }
    if (attributes.lowPc)
        return LowHigh(sections, unit, attributes, address);
    return {};
}

} // namespace korvane::tools
