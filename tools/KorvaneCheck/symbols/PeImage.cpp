#include "tools/KorvaneCheck/symbols/PeImage.h"

#include <charconv>

#include <windows.h>

namespace korvane::tools
{
namespace
{

constexpr std::uint32_t SectionHeaderSize = 40;
constexpr std::uint32_t DebugDirectoryEntrySize = 28;
constexpr std::uint32_t CodeViewPdbSignature = 0x53445352; // "RSDS"

// Where a PE32+ optional header keeps what is read here.
constexpr std::uint32_t ImageBaseOffset = 24;
constexpr std::uint32_t SizeOfImageOffset = 56;
constexpr std::uint32_t DirectoryCountOffset = 108;
constexpr std::uint32_t DirectoriesOffset = 112;

} // namespace

bool PeSection::Holds(std::uint32_t address) const noexcept
{
    // A section with no virtual size (some linkers leave it 0) spans its raw data.
    const std::uint32_t size = virtualSize != 0 ? virtualSize : rawSize;
    return address >= rva && address - rva < size;
}

bool PeSection::IsCode() const noexcept
{
    return (characteristics & (IMAGE_SCN_MEM_EXECUTE | IMAGE_SCN_CNT_CODE)) != 0;
}

std::optional<PeImage> PeImage::Read(Bytes file)
{
    ByteReader reader(file);
    if (reader.U16() != IMAGE_DOS_SIGNATURE)
        return std::nullopt;
    reader.Seek(0x3c);
    reader.Seek(reader.U32());
    if (reader.U32() != IMAGE_NT_SIGNATURE)
        return std::nullopt;

    reader.Skip(2); // the machine: the debug information says what it needs, whatever the processor
    const std::uint16_t sectionCount = reader.U16();
    reader.Skip(4);
    const std::uint32_t symbolTableOffset = reader.U32();
    const std::uint32_t symbolCount = reader.U32();
    const std::uint16_t optionalHeaderSize = reader.U16();
    reader.Skip(2);

    ByteReader optional = reader.Take(optionalHeaderSize);
    if (!reader.Ok() || optional.U16() != IMAGE_NT_OPTIONAL_HDR64_MAGIC)
        return std::nullopt;
    PeImage image(file);
    optional.Seek(ImageBaseOffset);
    image.imageBase_ = optional.U64();
    optional.Seek(SizeOfImageOffset);
    image.sizeOfImage_ = optional.U32();
    optional.Seek(DirectoryCountOffset);
    const std::uint32_t directoryCount = optional.U32();
    if (!optional.Ok())
        return std::nullopt;
    if (directoryCount > IMAGE_DIRECTORY_ENTRY_DEBUG)
    {
        optional.Seek(DirectoriesOffset + 8 * IMAGE_DIRECTORY_ENTRY_DEBUG);
        image.debugDirectoryRva_ = optional.U32();
        image.debugDirectorySize_ = optional.U32();
        if (!optional.Ok())
            image.debugDirectoryRva_ = image.debugDirectorySize_ = 0;
    }

    // Long section names point into the string table, so the symbol table comes first.
    image.ReadSymbolTable(symbolTableOffset, symbolCount);
    if (!image.ReadSections(reader, sectionCount))
        return std::nullopt;
    return image;
}

void PeImage::ReadSymbolTable(std::uint32_t offset, std::uint32_t count) noexcept
{
    if (offset == 0)
        return;
    ByteReader reader(file_);
    reader.Seek(offset);
    const ByteReader records = reader.Take(static_cast<std::uint64_t>(count) * IMAGE_SIZEOF_SYMBOL);
    const std::uint64_t stringsStart = reader.Offset();
    const std::uint32_t stringsSize = reader.U32();
    if (!reader.Ok() || stringsSize < 4)
        return;
    reader.Seek(stringsStart);
    const ByteReader strings = reader.Take(stringsSize);
    if (!reader.Ok())
        return;
    symbols_ = CoffSymbolTable{records.Rest(), count, strings.Rest()};
}

bool PeImage::ReadSections(ByteReader& headers, std::uint16_t count)
{
    if (static_cast<std::uint64_t>(count) * SectionHeaderSize > headers.Size() - headers.Offset())
        return false;
    sections_.reserve(count);
    for (std::uint16_t number = 1; number <= count; ++number)
    {
        ByteReader header = headers.Take(SectionHeaderSize);
        if (!headers.Ok())
            return false;
        PeSection section;
        const Bytes shortName = header.Take(8).Rest();
        std::string_view name(reinterpret_cast<const char*>(shortName.data()), shortName.size());
        name = name.substr(0, name.find('\0'));
        if (name.size() > 1 && name.front() == '/')
        {
            // "/NNN": the name lies at offset NNN of the string table.
            std::uint32_t offset = 0;
            const auto [end, error] = std::from_chars(name.data() + 1, name.data() + name.size(), offset);
            ByteReader strings(symbols_.strings);
            strings.Seek(offset);
            const std::string_view longName = strings.CString();
            if (error == std::errc{} && end == name.data() + name.size() && strings.Ok())
                name = longName;
        }
        section.name = name;
        section.number = number;
        section.virtualSize = header.U32();
        section.rva = header.U32();
        section.rawSize = header.U32();
        section.rawOffset = header.U32();
        header.Skip(12);
        section.characteristics = header.U32();
        sections_.push_back(section);
    }
    return true;
}

const PeSection* PeImage::SectionAt(std::uint32_t rva) const noexcept
{
    for (const PeSection& section : sections_)
    {
        if (section.Holds(rva))
            return &section;
    }
    return nullptr;
}

const PeSection* PeImage::SectionNamed(std::string_view name) const noexcept
{
    for (const PeSection& section : sections_)
    {
        if (section.name == name)
            return &section;
    }
    return nullptr;
}

Bytes PeImage::Contents(const PeSection& section) const noexcept
{
    const std::uint32_t size =
        section.virtualSize != 0 && section.virtualSize < section.rawSize ? section.virtualSize : section.rawSize;
    ByteReader reader(file_);
    reader.Seek(section.rawOffset);
    return reader.Take(size).Rest();
}

Bytes PeImage::AtRva(std::uint32_t rva, std::uint32_t size) const noexcept
{
    const PeSection* section = SectionAt(rva);
    if (section == nullptr)
        return {};
    ByteReader reader(Contents(*section));
    reader.Seek(rva - section->rva);
    return reader.Take(size).Rest();
}

std::string_view PeImage::PdbName() const noexcept
{
    ByteReader directory(AtRva(debugDirectoryRva_, debugDirectorySize_));
    for (std::uint32_t entry = 0; entry < debugDirectorySize_ / DebugDirectoryEntrySize; ++entry)
    {
        ByteReader fields = directory.Take(DebugDirectoryEntrySize);
        fields.Skip(12);
        const std::uint32_t type = fields.U32();
        const std::uint32_t size = fields.U32();
        fields.Skip(4);
        const std::uint32_t fileOffset = fields.U32();
        if (!fields.Ok())
            return {};
        if (type != IMAGE_DEBUG_TYPE_CODEVIEW)
            continue;
        ByteReader record(file_);
        record.Seek(fileOffset);
        record = record.Take(size);
        if (record.U32() != CodeViewPdbSignature)
            continue;
        record.Skip(16 + 4); // the PDB's GUID and age
        const std::string_view name = record.CString();
        if (record.Ok() && !name.empty())
            return name;
    }
    return {};
}

} // namespace korvane::tools
