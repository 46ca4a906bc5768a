// The symbol reader against damaged copies of places.c's builds: a table of files that lie in one way
// each, with what must still be told (nothing, or a name without a line where only the DWARF was hit), and
// sweeps that cut the file anywhere or damage any byte of its debug information, which must end, never
// crash, and (for a cut) never tell anything false.

#include "tests/checker/symbols/MarkedLines.h"
#include "tests/checker/symbols/PlacesLibrary.h"
#include "tools/KorvaneCheck/symbols/CodePlace.h"
#include "tools/KorvaneCheck/symbols/FilePlace.h"
#include "tools/KorvaneCheck/symbols/PeImage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace korvane::tools
{
namespace
{

using FileBytes = std::vector<std::byte>;

FileBytes ReadFile(const std::wstring& path)
{
    std::ifstream file{std::filesystem::path(path), std::ios::binary};
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    FileBytes contents(bytes.size());
    std::memcpy(contents.data(), bytes.data(), bytes.size());
    return contents;
}

// Writes the damaged copy where the reader will open it, and asks the reader.
std::optional<CodePlace> PlaceInCopy(const FileBytes& bytes, std::uint32_t rva)
{
    const std::filesystem::path folder = L"damaged";
    std::filesystem::create_directories(folder);
    const std::filesystem::path path = folder / L"copy.dll";
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    return PlaceInImage(path.wstring(), rva);
}

template <typename Value> void Put(FileBytes& bytes, std::size_t offset, Value value)
{
    if (offset + sizeof(value) <= bytes.size())
        std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

std::uint32_t PeHeaderOffset(const FileBytes& bytes)
{
    std::uint32_t offset = 0;
    std::memcpy(&offset, bytes.data() + 0x3c, sizeof(offset));
    return offset;
}

// Where a section's data lies in the intact file, found by the reader's own PE code (the other tests
// hold that code to account); an empty range when the file has no such section.
struct FileRange
{
    std::size_t offset = 0;
    std::size_t size = 0;
};

FileRange SectionInFile(const FileBytes& bytes, std::string_view name)
{
    const std::optional<PeImage> image = PeImage::Read(bytes);
    const PeSection* section = image ? image->SectionNamed(name) : nullptr;
    if (section == nullptr)
        return {};
    const Bytes contents = image->Contents(*section);
    return {static_cast<std::size_t>(contents.data() - bytes.data()), contents.size()};
}

void FillSection(FileBytes& bytes, std::string_view name, std::byte value)
{
    const FileRange range = SectionInFile(bytes, name);
    ASSERT_NE(range.size, 0u) << name;
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(range.offset), range.size, value);
}

void PutInSection(FileBytes& bytes, std::string_view name, std::size_t at, std::uint32_t value)
{
    const FileRange range = SectionInFile(bytes, name);
    ASSERT_NE(range.size, 0u) << name;
    Put(bytes, range.offset + at, value);
}

// Changes the first `from` in the file to `to`, a text as long.
void Rename(FileBytes& bytes, std::string_view from, std::string_view to)
{
    ASSERT_EQ(from.size(), to.size());
    const auto* start = reinterpret_cast<const char*>(bytes.data());
    const std::string_view text(start, bytes.size());
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string_view::npos) << from;
    std::memcpy(bytes.data() + at, to.data(), to.size());
}

// What a damaged copy must still tell about the call in PlaceInExported.
enum class StillTells
{
    Nothing,
    NameWithoutLine, // the DWARF was hit: the name from what is left of it or from the COFF symbols
};

struct Damage
{
    const char* what;
    const char* build;
    std::function<void(FileBytes&)> apply;
    StillTells expected;
};

const std::uint32_t PeSignatureSize = 4;
const std::uint32_t SectionCountAt = PeSignatureSize + 2;
const std::uint32_t SymbolTableAt = PeSignatureSize + 8;
const std::uint32_t OptionalHeaderAt = PeSignatureSize + 20;

const Damage damages[] = {
    {"an empty file", "gcc-dwarf5", [](FileBytes& b) { b.clear(); }, StillTells::Nothing},
    {"the DOS header alone", "gcc-dwarf5", [](FileBytes& b) { b.resize(64); }, StillTells::Nothing},
    {"cut inside the section table", "gcc-dwarf5",
     [](FileBytes& b) { b.resize(PeHeaderOffset(b) + OptionalHeaderAt + 240 + 60); }, StillTells::Nothing},
    {"cut in half", "gcc-dwarf5", [](FileBytes& b) { b.resize(b.size() / 2); }, StillTells::Nothing},
    {"the PE header past the end", "gcc-dwarf5",
     [](FileBytes& b) { Put(b, 0x3c, static_cast<std::uint32_t>(b.size() + 16)); }, StillTells::Nothing},
    {"a 32-bit optional header", "gcc-dwarf5",
     [](FileBytes& b) { Put(b, PeHeaderOffset(b) + OptionalHeaderAt, std::uint16_t{0x10b}); }, StillTells::Nothing},
    {"65535 sections", "gcc-dwarf5",
     [](FileBytes& b) { Put(b, PeHeaderOffset(b) + SectionCountAt, std::uint16_t{0xffff}); }, StillTells::Nothing},
    // The long section names go with the string table: no DWARF section is found, and no symbol.
    {"the symbol table past the end", "gcc-dwarf5",
     [](FileBytes& b) { Put(b, PeHeaderOffset(b) + SymbolTableAt, std::uint32_t{0xfffffff0}); }, StillTells::Nothing},
    {"a unit longer than .debug_info", "gcc-dwarf5",
     [](FileBytes& b) { PutInSection(b, ".debug_info", 0, 0x7ffffff0); }, StillTells::NameWithoutLine},
    {"a unit length the format reserves", "gcc-dwarf5",
     [](FileBytes& b) { PutInSection(b, ".debug_info", 0, 0xfffffff5); }, StillTells::NameWithoutLine},
    {"a unit of DWARF version 9", "clang-dwarf5", [](FileBytes& b) { PutInSection(b, ".debug_info", 4, 9); },
     StillTells::NameWithoutLine},
    {"no abbreviations", "gcc-dwarf5", [](FileBytes& b) { FillSection(b, ".debug_abbrev", std::byte{0}); },
     StillTells::NameWithoutLine},
    {"abbreviations of 0xff", "clang-dwarf4", [](FileBytes& b) { FillSection(b, ".debug_abbrev", std::byte{0xff}); },
     StillTells::NameWithoutLine},
    // The function is still found in the DWARF; its line is not.
    {"no line programs", "gcc-dwarf4", [](FileBytes& b) { FillSection(b, ".debug_line", std::byte{0}); },
     StillTells::NameWithoutLine},
    // The unit's addresses are in a range list (a section per function) or in .debug_addr (Clang's DWARF 5).
    {"empty range lists", "gcc-dwarf4-sections", [](FileBytes& b) { FillSection(b, ".debug_ranges", std::byte{0}); },
     StillTells::NameWithoutLine},
    {"range lists of 0xff", "gcc-dwarf5-sections",
     [](FileBytes& b) { FillSection(b, ".debug_rnglists", std::byte{0xff}); }, StillTells::NameWithoutLine},
    {"addresses all 0", "clang-dwarf5", [](FileBytes& b) { FillSection(b, ".debug_addr", std::byte{0}); },
     StillTells::NameWithoutLine},
    // The symbol library finds no PDB of that name, neither where the record says nor beside the copy.
    {"a PDB that is nowhere", "clang-pdb", [](FileBytes& b) { Rename(b, "clang-pdb.pdb", "clang-pdb.pdx"); },
     StillTells::Nothing},
};

TEST(DamagedImage, TellsNothingOrOnlyWhatIsLeftIntact)
{
    for (const Damage& damage : damages)
    {
        SCOPED_TRACE(testing::Message() << damage.what << " (" << damage.build << ")");
        const std::wstring path = PlacesLibraryPath(damage.build);
        const PlacesLibrary library(path);
        ASSERT_TRUE(library.Loaded());
        const std::uint32_t rva = library.CallRva("PlaceInExported");
        FileBytes bytes = ReadFile(path);
        damage.apply(bytes);
        const std::optional<CodePlace> place = PlaceInCopy(bytes, rva);
        if (damage.expected == StillTells::Nothing)
        {
            EXPECT_FALSE(place) << testing::PrintToString(DescribePlace(place));
            continue;
        }
        ASSERT_TRUE(place);
        EXPECT_EQ(place->function, L"PlaceInExported");
        EXPECT_EQ(place->line, 0u);
    }
}

// A file cut anywhere loses what lay past the cut; what it still tells is true.
TEST(DamagedImage, CutAnywhereTellsNothingFalse)
{
    const std::wstring path = PlacesLibraryPath("gcc-dwarf5");
    const PlacesLibrary library(path);
    ASSERT_TRUE(library.Loaded());
    const std::uint32_t rva = library.CallRva("PlaceInExported");
    const unsigned line = MarkedLine(L"places.c", "exported-call");
    const FileBytes intact = ReadFile(path);
    const std::size_t cuts = 97;
    for (std::size_t cut = 1; cut < cuts; ++cut)
    {
        const FileBytes bytes(intact.begin(), intact.begin() + static_cast<std::ptrdiff_t>(intact.size() * cut / cuts));
        const std::optional<CodePlace> place = PlaceInCopy(bytes, rva);
        if (!place)
            continue;
        SCOPED_TRACE(testing::Message() << "cut at " << bytes.size() << " of " << intact.size() << " bytes");
        EXPECT_TRUE(place->function.empty() || place->function == L"PlaceInExported");
        EXPECT_TRUE(place->line == 0 || place->line == line) << place->line;
    }
}

// Any byte of the debug information changed in four ways: the reader ends, within its budget, whatever
// it then says. The builds without a C run time hold places.c's DWARF alone, so every byte of it is tried;
// in memory, as the file's contents, since there are thousands of copies.
TEST(DamagedImage, AnyDamagedByteOfTheDebugInformationEnds)
{
    const char* const sections[] = {".debug_info", ".debug_abbrev",      ".debug_line",     ".debug_str",
                                    ".debug_addr", ".debug_str_offsets", ".debug_rnglists", ".debug_line_str"};
    std::size_t copies = 0;
    for (const char* build : {"gcc-dwarf5-alone", "clang-dwarf5-alone"})
    {
        const std::wstring path = PlacesLibraryPath(build);
        const PlacesLibrary library(path);
        ASSERT_TRUE(library.Loaded()) << build;
        const std::uint32_t rva = library.CallRva("PlaceInExported");
        FileBytes bytes = ReadFile(path);
        ASSERT_TRUE(PlaceInFileContents(bytes, rva).place) << build;
        for (const char* name : sections)
        {
            const FileRange range = SectionInFile(bytes, name);
            for (std::size_t at = range.offset; at < range.offset + range.size; ++at)
            {
                const std::byte intact = bytes[at];
                for (const std::byte value :
                     {std::byte{0}, std::byte{0xff}, intact ^ std::byte{0x01}, intact ^ std::byte{0x80}})
                {
                    bytes[at] = value;
                    (void)PlaceInFileContents(bytes, rva);
                    ++copies;
                }
                bytes[at] = intact;
            }
        }
    }
    EXPECT_GT(copies, 6000u);
}

} // namespace
} // namespace korvane::tools
