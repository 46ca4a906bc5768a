#include "tools/KorvaneCheck/symbols/MappedFile.h"

#include <cstdint>

namespace korvane::tools
{

std::optional<MappedFile> MappedFile::Open(const std::wstring& path)
{
    // Others may go on reading the file (a process that has it loaded, say) but not change it while its
    // bytes are read: a file cut short under a mapping faults on the pages that are gone.
    const runtime::KernelHandleOwner file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return std::nullopt;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 ||
        static_cast<unsigned long long>(size.QuadPart) > SIZE_MAX)
        return std::nullopt;
    // The view keeps the mapping alive on its own: the two handles may close once it is made.
    const runtime::KernelHandleOwner mapping(CreateFileMappingW(file.Get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping)
        return std::nullopt;
    MappedViewOwner view(MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 0));
    if (!view)
        return std::nullopt;
    const Bytes contents(static_cast<const std::byte*>(view.Get()), static_cast<std::size_t>(size.QuadPart));
    return MappedFile(std::move(view), contents);
}

} // namespace korvane::tools
