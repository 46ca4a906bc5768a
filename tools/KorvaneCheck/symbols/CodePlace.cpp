#include "tools/KorvaneCheck/symbols/CodePlace.h"

#include "tools/KorvaneCheck/symbols/FilePlace.h"
#include "tools/KorvaneCheck/symbols/MappedFile.h"
#include "tools/KorvaneCheck/symbols/PdbPlace.h"

namespace korvane::tools
{
namespace
{

std::wstring FileName(const std::wstring& path)
{
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

} // namespace

std::optional<CodePlace> PlaceInImage(const std::wstring& path, std::uint32_t rva)
{
    FilePlace answer;
    {
        // Closed again before the symbol library opens the file for itself.
        const std::optional<MappedFile> file = MappedFile::Open(path);
        if (!file)
            return std::nullopt;
        answer = PlaceInFileContents(file->Contents(), rva);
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
