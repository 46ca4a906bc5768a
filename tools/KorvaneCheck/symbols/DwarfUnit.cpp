#include "tools/KorvaneCheck/symbols/DwarfUnit.h"

#include "tools/KorvaneCheck/symbols/DwarfConstants.h"

namespace korvane::tools
{
namespace
{

constexpr std::uint32_t LongFormat = 0xffffffff;
constexpr std::uint32_t FirstReservedLength = 0xfffffff0;

} // namespace

std::uint64_t ReadInitialLength(ByteReader& reader, std::uint8_t& offsetSize) noexcept
{
    const std::uint32_t length = reader.U32();
    offsetSize = 4;
    if (length == LongFormat)
    {
        offsetSize = 8;
        return reader.U64();
    }
    if (length >= FirstReservedLength)
    {
        reader.Fail(); // a value the format keeps for later: nothing past it can be read
        return 0;
    }
    return length;
}

std::optional<DwarfUnit> ReadUnitHeader(Bytes info, std::uint64_t offset)
{
    ByteReader reader(info);
    reader.Seek(offset);
    DwarfUnit unit;
    unit.offset = offset;
    const std::uint64_t length = ReadInitialLength(reader, unit.offsetSize);
    ByteReader body = reader.Take(length);
    if (!reader.Ok())
        return std::nullopt;
    unit.end = reader.Offset();
    const std::uint64_t bodyStart = unit.end - length;

    unit.version = body.U16();
    if (unit.version < 2 || unit.version > 5)
        return std::nullopt;
    if (unit.version == 5)
    {
        unit.unitType = body.U8();
        unit.addressSize = body.U8();
        unit.abbrevOffset = body.Unsigned(unit.offsetSize);
        switch (static_cast<dwarf::UnitType>(unit.unitType))
        {
        case dwarf::UnitType::Compile:
        case dwarf::UnitType::Partial:
            break;
        case dwarf::UnitType::Skeleton:
        case dwarf::UnitType::SplitCompile:
            body.Skip(8); // the split unit's id
            break;
        case dwarf::UnitType::Type:
        case dwarf::UnitType::SplitType:
            body.Skip(8 + unit.offsetSize); // the type's signature and offset
            break;
        default:
            return std::nullopt;
        }
    }
    else
    {
        unit.unitType = static_cast<std::uint8_t>(dwarf::UnitType::Compile);
        unit.abbrevOffset = body.Unsigned(unit.offsetSize);
        unit.addressSize = body.U8();
    }
    if (!body.Ok() || (unit.addressSize != 4 && unit.addressSize != 8))
        return std::nullopt;
    unit.firstEntry = bodyStart + body.Offset();
    return unit;
}

} // namespace korvane::tools
