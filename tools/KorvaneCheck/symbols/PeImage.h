#pragma once
// What a 64-bit PE image file says about where its code and its debug information lie: the
// headers, the section table (with the long names that mingw-w64's linkers give the DWARF sections,
// "/NNN" offsets into the COFF string table), the COFF symbol table and the debug directory. Read from
// the raw file, every piece checked against its size; RVAs are translated through the section table.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tools/KorvaneCheck/symbols/ByteReader.h"

namespace korvane::tools
{

struct PeSection
{
    std::string_view name;
    std::uint16_t number = 0; // 1-based, as the COFF symbols name it
    std::uint32_t rva = 0;
    std::uint32_t virtualSize = 0;
    std::uint32_t rawOffset = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t characteristics = 0;

    bool Holds(std::uint32_t address) const noexcept;
    bool IsCode() const noexcept;
};

// The COFF symbols (18-byte records) and the string table that follows them, as they lie in the file.
struct CoffSymbolTable
{
    Bytes records;
    std::uint32_t count = 0;
    Bytes strings; // starting with its own 4-byte size, as the records' offsets count
};

class PeImage
{
  public:
    // The image in `file`, or nothing when it is no PE32+ image or its headers or section table are
    // not wholly in the file.
    static std::optional<PeImage> Read(Bytes file);

    std::uint64_t ImageBase() const noexcept { return imageBase_; }
    std::uint32_t SizeOfImage() const noexcept { return sizeOfImage_; }
    const std::vector<PeSection>& Sections() const noexcept { return sections_; }
    // Empty when the image has none or it lies outside the file.
    const CoffSymbolTable& Symbols() const noexcept { return symbols_; }

    const PeSection* SectionAt(std::uint32_t rva) const noexcept;
    const PeSection* SectionNamed(std::string_view name) const noexcept;
    // The section's data in the file (its virtual size where that is smaller, which leaves out the
    // file alignment's padding); empty when it does not lie wholly in the file.
    Bytes Contents(const PeSection& section) const noexcept;
    // The name of the PDB that the image's CodeView debug record names; empty when it names none.
    std::string_view PdbName() const noexcept;

  private:
    explicit PeImage(Bytes file) noexcept : file_(file) {}
    bool ReadSections(ByteReader& headers, std::uint16_t count);
    void ReadSymbolTable(std::uint32_t offset, std::uint32_t count) noexcept;
    Bytes AtRva(std::uint32_t rva, std::uint32_t size) const noexcept;

    Bytes file_;
    std::uint64_t imageBase_ = 0;
    std::uint32_t sizeOfImage_ = 0;
    std::uint32_t debugDirectoryRva_ = 0;
    std::uint32_t debugDirectorySize_ = 0;
    std::vector<PeSection> sections_;
    CoffSymbolTable symbols_;
};

} // namespace korvane::tools
