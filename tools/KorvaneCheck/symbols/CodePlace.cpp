#include "tools/KorvaneCheck/symbols/CodePlace.h"

#include "runtime/win32/TextEncoding.h"
#include "tools/KorvaneCheck/symbols/CoffSymbols.h"
#include "tools/KorvaneCheck/symbols/DwarfPlace.h"
#include "tools/KorvaneCheck/symbols/MappedFile.h"
#include "tools/KorvaneCheck/symbols/PdbPlace.h"
#include "tools/KorvaneCheck/symbols/PeImage.h"

namespace korvane::tools
{
namespace
{

// Steps each source may take for one look-up: a unit's entries and a line program of a large C++ library
// take a few million; a malformed file meets the limit in well under a second.
constexpr std::uint64_t DwarfBudget = std::uint64_t{1} << 25;
constexpr std::uint64_t SymbolBudget = std::uint64_t{1} << 24;

// What the file itself tells, and whether the PDB it names is still to be asked.
struct FileAnswer
{
    std::optional<CodePlace> place;
    bool namesPdb = false;
    std::uint64_t imageBase = 0;
    std::uint32_t imageSize = 0;
};

FileAnswer PlaceInFile(Bytes contents, std::uint32_t rva)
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

std::wstring FileName(const std::wstring& path)
{
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

} // namespace

std::optional<CodePlace> PlaceInImage(const std::wstring& path, std::uint32_t rva)
{
    FileAnswer answer;
    {
        // Closed again before the symbol library opens the file for itself.
        const std::optional<MappedFile> file = MappedFile::Open(path);
        if (!file)
            return std::nullopt;
        answer = PlaceInFile(file->Contents(), rva);
    }
    if (answer.place || !answer.namesPdb)
        return answer.place;
    return PdbPlaceOf(path, answer.imageBase, answer.imageSize, rva);
}

std::wstring DescribePlace(const std::optional<CodePlace>& place)
{
    if (!place)
        return {};
    if (place->file.empty() || place->line == 0)
        return place->function;
    const std::wstring where = FileName(place->file) + L":" + std::to_wstring(place->line);
    return place->function.empty() ? where : place->function + L" (" + where + L")";
}

} // namespace korvane::tools
