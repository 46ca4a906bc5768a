#pragma once
// Attribute values as their forms encode them, and what they stand for once resolved against the unit
// and the other sections: an address (direct or through .debug_addr), a text (inline, or through
// .debug_str, .debug_line_str or .debug_str_offsets), a constant, a reference to another entry.

#include <cstdint>
#include <optional>
#include <string_view>

#include "tools/KorvaneCheck/symbols/ByteReader.h"
#include "tools/KorvaneCheck/symbols/DwarfConstants.h"
#include "tools/KorvaneCheck/symbols/DwarfSections.h"
#include "tools/KorvaneCheck/symbols/DwarfUnit.h"

namespace korvane::tools
{

struct FormValue
{
    dwarf::Form form{};
    std::uint64_t number = 0; // the address, constant, offset, index or reference the form holds
    std::string_view text;    // an inline text (DW_FORM_string)
};

// Reads (or, for blocks and expressions, skips) the value of `form` at the reader's position. A form
// this reader does not know fails the reader: the size of what follows is then unknown.
FormValue ReadFormValue(ByteReader& reader, dwarf::Form form, std::int64_t implicitConst, const DwarfUnit& unit);

std::optional<std::uint64_t> AddressOf(const DwarfSections& sections, const DwarfUnit& unit, const FormValue& value);
std::optional<std::string_view> TextOf(const DwarfSections& sections, const DwarfUnit& unit, const FormValue& value);
std::optional<std::uint64_t> ConstantOf(const FormValue& value);
// An offset into another section (DW_FORM_sec_offset, or a constant as DWARF 2 and 3 wrote them).
std::optional<std::uint64_t> SectionOffsetOf(const FormValue& value);
// The .debug_info offset of the entry a reference names; nothing for references into other files.
std::optional<std::uint64_t> ReferenceOf(const DwarfUnit& unit, const FormValue& value);
bool IsAddressForm(dwarf::Form form);

// The address at `index` of the unit's part of .debug_addr.
std::optional<std::uint64_t> IndexedAddress(const DwarfSections& sections, const DwarfUnit& unit, std::uint64_t index);

} // namespace korvane::tools
