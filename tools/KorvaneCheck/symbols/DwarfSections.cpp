#include "tools/KorvaneCheck/symbols/DwarfSections.h"

namespace korvane::tools
{
namespace
{

Bytes Named(const PeImage& image, std::string_view name) noexcept
{
    const PeSection* section = image.SectionNamed(name);
    return section != nullptr ? image.Contents(*section) : Bytes{};
}

std::uint64_t AddressOf(const PeImage& image, std::string_view name) noexcept
{
    const PeSection* section = image.SectionNamed(name);
    return section != nullptr ? image.ImageBase() + section->rva : 0;
}

} // namespace

DwarfSections DwarfSections::Of(const PeImage& image) noexcept
{
    DwarfSections sections;
    sections.info = Named(image, ".debug_info");
    sections.abbrev = Named(image, ".debug_abbrev");
    sections.line = Named(image, ".debug_line");
    sections.str = Named(image, ".debug_str");
    sections.lineStr = Named(image, ".debug_line_str");
    sections.ranges = Named(image, ".debug_ranges");
    sections.rnglists = Named(image, ".debug_rnglists");
    sections.addr = Named(image, ".debug_addr");
    sections.strOffsets = Named(image, ".debug_str_offsets");
    sections.strAddress = AddressOf(image, ".debug_str");
    sections.lineStrAddress = AddressOf(image, ".debug_line_str");
    return sections;
}

} // namespace korvane::tools
