#include "tools/KorvaneCheck/symbols/FilePlace.h"

#include "runtime/win32/TextEncoding.h"
#include "tools/KorvaneCheck/symbols/CoffSymbols.h"
#include "tools/KorvaneCheck/symbols/DwarfPlace.h"
#include "tools/KorvaneCheck/symbols/PeImage.h"

namespace korvane::tools
{
namespace
{

// Steps each source may take for one look-up: a unit's entries and a line program of a large C++ library
// take a few million; a malformed file meets the limit in well under a second.
constexpr std::uint64_t DwarfBudget = std::uint64_t{1} << 25;
constexpr std::uint64_t SymbolBudget = std::uint64_t{1} << 24;

} // namespace

FilePlace PlaceInFileContents(Bytes contents, std::uint32_t rva)
{
    // An address in no code section is in no function, whatever a symbol near it says (a PDB names data).
    const std::optional<PeImage> image = PeImage::Read(contents);
    const PeSection* section = image ? image->SectionAt(rva) : nullptr;
    if (section == nullptr || !section->IsCode() || rva >= image->SizeOfImage())
        return {};
    CodePlace place;
    WorkBudget dwarfBudget(DwarfBudget);
    if (const std::optional<DwarfPlace> dwarf =
            DwarfPlaceOf(DwarfSections::Of(*image), image->ImageBase() + rva, dwarfBudget))
    {
        place.function = runtime::FromUtf8(dwarf->function);
        place.file = runtime::FromUtf8(dwarf->file);
        place.line = dwarf->line;
    }
    if (place.function.empty())
    {
        WorkBudget symbolBudget(SymbolBudget);
        place.function = runtime::FromUtf8(NearestFunctionSymbol(*image, rva, symbolBudget));
    }
    if (!place.function.empty() || place.line != 0)
        return {place};
    return {std::nullopt, !image->PdbName().empty(), image->ImageBase(), image->SizeOfImage()};
}

} // namespace korvane::tools
