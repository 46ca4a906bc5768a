/*
 * Reads a PE file into memory and follows it from the DOS header to the NT headers, the section
 * table and the import directory, collecting the name of each DLL listed there. Image answers only
 * for offsets inside the bytes, and Sections turns the addresses of the loaded image into such
 * offsets. ReadPeImports joins the two and returns as soon as a step fails, with `read` still
 * false. DLLs that are loaded on demand stand in another directory and do not appear.
 */
#include "tools/KorvaneCheck/PeImports.h"

#include "runtime/HandleOwner.h"
#include "runtime/TextEncoding.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include <windows.h>

namespace korvane::tools
{
namespace
{

// Larger files are not libraries anyone would hand to Korvane; their headers are read all the same.
constexpr std::size_t MaxFileBytes = std::size_t{256} * 1024 * 1024;
// Limits for damaged files: the walk over the directory ends after this many entries even if no
// closing entry turns up.
constexpr std::size_t MaxImports = 4096;
constexpr std::size_t MaxNameBytes = 512;

std::string ReadFileBytes(const std::wstring& path)
{
    const runtime::KernelHandleOwner file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return {};
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size))
        return {};
    // The cap also keeps the size within the DWORD that ReadFile takes, so one call is enough.
    std::string bytes(std::min<std::size_t>(static_cast<std::size_t>(size.QuadPart), MaxFileBytes), '\0');
    DWORD read = 0;
    if (!bytes.empty() && !ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr))
        read = 0;
    // Cuts the buffer to what was really read, so that no zero bytes of the allocation pass for
    // file content. A failed read gives an empty text, which the caller treats like a file without
    // headers.
    bytes.resize(read);
    return bytes;
}

// Holds only a view: the bytes must outlive it, as the local string in ReadPeImports does.
class Image
{
  public:
    explicit Image(std::string_view bytes) : bytes_(bytes) {}

    // A copy of the structure at `offset`, or nothing when it does not fit in the file.
    template <typename T> std::optional<T> At(std::size_t offset) const
    {
        // The offset is compared first because the subtraction would wrap for one past the end.
        if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T))
            return std::nullopt;
        T value;
        // Copied rather than read through a cast pointer, since an offset from the file need not
        // be aligned for T.
        std::memcpy(&value, bytes_.data() + offset, sizeof value);
        return value;
    }

    // The NUL-terminated text at `offset`, or nothing when it does not end inside the file.
    std::optional<std::string> TextAt(std::size_t offset) const
    {
        if (offset >= bytes_.size())
            return std::nullopt;
        // The search stops after MaxNameBytes, so a name of 512 bytes or more counts as having no
        // end.
        const std::string_view rest = bytes_.substr(offset, MaxNameBytes);
        const auto end = rest.find('\0');
        if (end == std::string_view::npos)
            return std::nullopt;
        return std::string(rest.substr(0, end));
    }

  private:
    std::string_view bytes_;
};

struct Sections
{
    std::vector<IMAGE_SECTION_HEADER> headers;
    DWORD sizeOfHeaders = 0;

    // The file offset of a relative virtual address, or nothing when no section holds it in the file.
    std::optional<std::size_t> Offset(DWORD rva) const
    {
        // The headers are mapped at the start of the image just as they lie in the file, so
        // address and offset are the same.
        if (rva < sizeOfHeaders)
            return rva;
        for (const IMAGE_SECTION_HEADER& section : headers)
        {
            // A section may be larger in memory than in the file. Take one at 0x1000 with 0x300
            // bytes in memory and 0x200 in the file, stored at 0x400: address 0x1080 gives offset
            // 0x480, while 0x1250 is inside the section but has no bytes in the file.
            const DWORD extent = std::max(section.Misc.VirtualSize, section.SizeOfRawData);
            if (rva >= section.VirtualAddress && rva - section.VirtualAddress < extent)
            {
                const DWORD into = rva - section.VirtualAddress;
                if (into >= section.SizeOfRawData)
                    return std::nullopt; // in memory only, not in the file
                return static_cast<std::size_t>(section.PointerToRawData) + into;
            }
        }
        return std::nullopt;
    }
};

} // namespace

PeImports ReadPeImports(const std::wstring& path)
{
    PeImports result;
    const std::string bytes = ReadFileBytes(path);
    const Image image(bytes);
    const auto dos = image.At<IMAGE_DOS_HEADER>(0);
    if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0)
        return result;
    const auto ntOffset = static_cast<std::size_t>(dos->e_lfanew);
    const auto nt = image.At<IMAGE_NT_HEADERS64>(ntOffset);
    if (!nt || nt->Signature != IMAGE_NT_SIGNATURE || nt->FileHeader.Machine != IMAGE_FILE_MACHINE_AMD64 ||
        nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC)
        return result;
    result.isPe64 = true;

    Sections sections;
    sections.sizeOfHeaders = nt->OptionalHeader.SizeOfHeaders;
    // The section table follows the optional header, whose size is taken from the file and not
    // from the structure. With the NT headers at 128 and an optional header of 240 bytes it starts
    // at 128 + 24 + 240 = 392.
    const std::size_t firstSection =
        ntOffset + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + nt->FileHeader.SizeOfOptionalHeader;
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i)
    {
        const auto section = image.At<IMAGE_SECTION_HEADER>(firstSection + i * sizeof(IMAGE_SECTION_HEADER));
        if (!section)
        {
            result.problem = L"the section table runs past the end of the file";
            return result;
        }
        sections.headers.push_back(*section);
    }

    // The import directory is entry 1, so a file with fewer than two entries has none; that is a
    // successful read with no DLLs.
    if (nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_IMPORT)
    {
        result.read = true;
        return result;
    }
    const IMAGE_DATA_DIRECTORY directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0 || directory.Size == 0)
    {
        result.read = true;
        return result;
    }
    const auto start = sections.Offset(directory.VirtualAddress);
    if (!start)
    {
        result.problem = L"the import directory lies outside the file's sections";
        return result;
    }
    for (std::size_t i = 0; i < MaxImports; ++i)
    {
        const auto descriptor = image.At<IMAGE_IMPORT_DESCRIPTOR>(*start + i * sizeof(IMAGE_IMPORT_DESCRIPTOR));
        if (!descriptor)
        {
            result.problem = L"the import directory runs past the end of the file";
            return result;
        }
        if (descriptor->Name == 0)
            break; // the all-zero entry that ends the directory
        const auto nameOffset = sections.Offset(descriptor->Name);
        const auto name = nameOffset ? image.TextAt(*nameOffset) : std::nullopt;
        if (!name)
        {
            result.problem = L"the name of import " + std::to_wstring(i + 1) + L" lies outside the file";
            return result;
        }
        result.dlls.push_back(runtime::FromUtf8(*name));
    }
    result.read = true;
    return result;
}

} // namespace korvane::tools
