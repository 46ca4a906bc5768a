#include "tools/KorvaneCheck/symbols/DwarfForms.h"

namespace korvane::tools
{
namespace
{

using dwarf::Form;

// The entry `index` of a table of `size`-byte values that starts at `base` of `section`.
std::optional<std::uint64_t> TableEntry(Bytes section, std::uint64_t base, std::uint64_t index, unsigned size)
{
    if (base > section.size() || index > (section.size() - base) / size)
        return std::nullopt;
    ByteReader reader(section);
    reader.Seek(base + index * size);
    const std::uint64_t value = reader.Unsigned(size);
    return reader.Ok() ? std::optional(value) : std::nullopt;
}

std::optional<std::string_view> TextAt(Bytes section, std::uint64_t offset)
{
    ByteReader reader(section);
    reader.Seek(offset);
    const std::string_view text = reader.CString();
    return reader.Ok() ? std::optional(text) : std::nullopt;
}

// A 32-bit offset into a string section that lies past its end may have been linked as an address (see
// DwarfSections): the low 32 bits of the section's address plus the offset.
std::optional<std::string_view> TextAtLinkedOffset(Bytes section, std::uint64_t sectionAddress, const DwarfUnit& unit,
                                                   std::uint64_t value)
{
    if (value < section.size() || unit.offsetSize != 4 || sectionAddress == 0)
        return TextAt(section, value);
    const std::uint32_t offset = static_cast<std::uint32_t>(value) - static_cast<std::uint32_t>(sectionAddress);
    return TextAt(section, offset);
}

} // namespace

FormValue ReadFormValue(ByteReader& reader, Form form, std::int64_t implicitConst, const DwarfUnit& unit)
{
    FormValue value;
    value.form = form;
    switch (form)
    {
    case Form::Addr:
        value.number = reader.Unsigned(unit.addressSize);
        break;
    case Form::Block1:
        reader.Skip(reader.U8());
        break;
    case Form::Block2:
        reader.Skip(reader.U16());
        break;
    case Form::Block4:
        reader.Skip(reader.U32());
        break;
    case Form::Block:
    case Form::Exprloc:
        reader.Skip(reader.Uleb());
        break;
    case Form::Data16:
        reader.Skip(16);
        break;
    case Form::Data1:
    case Form::Ref1:
    case Form::Flag:
    case Form::Strx1:
    case Form::Addrx1:
        value.number = reader.U8();
        break;
    case Form::Data2:
    case Form::Ref2:
    case Form::Strx2:
    case Form::Addrx2:
        value.number = reader.U16();
        break;
    case Form::Strx3:
    case Form::Addrx3:
        value.number = reader.Unsigned(3);
        break;
    case Form::Data4:
    case Form::Ref4:
    case Form::RefSup4:
    case Form::Strx4:
    case Form::Addrx4:
        value.number = reader.U32();
        break;
    case Form::Data8:
    case Form::Ref8:
    case Form::RefSig8:
    case Form::RefSup8:
        value.number = reader.U64();
        break;
    case Form::String:
        value.text = reader.CString();
        break;
    case Form::Sdata:
        value.number = static_cast<std::uint64_t>(reader.Sleb());
        break;
    case Form::Udata:
    case Form::RefUdata:
    case Form::Strx:
    case Form::Addrx:
    case Form::Loclistx:
    case Form::Rnglistx:
    case Form::GnuAddrIndex:
    case Form::GnuStrIndex:
        value.number = reader.Uleb();
        break;
    case Form::Strp:
    case Form::LineStrp:
    case Form::SecOffset:
    case Form::StrpSup:
    case Form::GnuRefAlt:
    case Form::GnuStrpAlt:
        value.number = reader.Unsigned(unit.offsetSize);
        break;
    case Form::RefAddr:
        // DWARF 2 wrote it with the size of an address, later versions with the size of an offset.
        value.number = reader.Unsigned(unit.version <= 2 ? unit.addressSize : unit.offsetSize);
        break;
    case Form::FlagPresent:
        value.number = 1;
        break;
    case Form::ImplicitConst:
        value.number = static_cast<std::uint64_t>(implicitConst);
        break;
    case Form::Indirect: {
        // The form comes first in the data; once, since an indirect form naming another is no value.
        const auto inner = static_cast<Form>(reader.Uleb());
        if (inner == Form::Indirect || inner == Form::ImplicitConst)
        {
            reader.Fail();
            break;
        }
        return ReadFormValue(reader, inner, 0, unit);
    }
    default:
        reader.Fail();
        break;
    }
    return value;
}

bool IsAddressForm(Form form)
{
    switch (form)
    {
    case Form::Addr:
    case Form::Addrx:
    case Form::Addrx1:
    case Form::Addrx2:
    case Form::Addrx3:
    case Form::Addrx4:
    case Form::GnuAddrIndex:
        return true;
    default:
        return false;
    }
}

std::optional<std::uint64_t> IndexedAddress(const DwarfSections& sections, const DwarfUnit& unit, std::uint64_t index)
{
    return TableEntry(sections.addr, unit.addrBase, index, unit.addressSize);
}

std::optional<std::uint64_t> AddressOf(const DwarfSections& sections, const DwarfUnit& unit, const FormValue& value)
{
    if (value.form == Form::Addr)
        return value.number;
    if (IsAddressForm(value.form))
        return IndexedAddress(sections, unit, value.number);
    return std::nullopt;
}

std::optional<std::string_view> TextOf(const DwarfSections& sections, const DwarfUnit& unit, const FormValue& value)
{
    switch (value.form)
    {
    case Form::String:
        return value.text;
    case Form::Strp:
        return TextAtLinkedOffset(sections.str, sections.strAddress, unit, value.number);
    case Form::LineStrp:
        return TextAtLinkedOffset(sections.lineStr, sections.lineStrAddress, unit, value.number);
    case Form::Strx:
    case Form::Strx1:
    case Form::Strx2:
    case Form::Strx3:
    case Form::Strx4:
    case Form::GnuStrIndex: {
        const std::optional<std::uint64_t> offset =
            TableEntry(sections.strOffsets, unit.strOffsetsBase, value.number, unit.offsetSize);
        return offset ? TextAt(sections.str, *offset) : std::nullopt;
    }
    default:
        return std::nullopt; // texts in a supplementary file, or no text at all
    }
}

std::optional<std::uint64_t> ConstantOf(const FormValue& value)
{
    switch (value.form)
    {
    case Form::Data1:
    case Form::Data2:
    case Form::Data4:
    case Form::Data8:
    case Form::Udata:
    case Form::Sdata:
    case Form::ImplicitConst:
        return value.number;
    default:
        return std::nullopt;
    }
}

std::optional<std::uint64_t> SectionOffsetOf(const FormValue& value)
{
    switch (value.form)
    {
    case Form::SecOffset:
    case Form::Data4:
    case Form::Data8:
        return value.number;
    default:
        return std::nullopt;
    }
}

std::optional<std::uint64_t> ReferenceOf(const DwarfUnit& unit, const FormValue& value)
{
    switch (value.form)
    {
    case Form::Ref1:
    case Form::Ref2:
    case Form::Ref4:
    case Form::Ref8:
    case Form::RefUdata:
        if (value.number > unit.end - unit.offset)
            return std::nullopt;
        return unit.offset + value.number;
    case Form::RefAddr:
        return value.number;
    default:
        return std::nullopt; // a type signature, or an entry in a supplementary file
    }
}

} // namespace korvane::tools
