#include "tools/KorvaneCheck/shared/PeImports.h"

#include "runtime/errors/Errors.h"
#include "runtime/win32/SystemError.h"
#include "tools/KorvaneCheck/shared/ConsoleText.h"
#include "tools/KorvaneCheck/shared/FileText.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include <windows.h>

namespace korvane::tools
{
namespace
{

// What the reads of one library's own imports may take when no walk shares its budget with them.
constexpr std::uint64_t OwnBudgetBytes = std::uint64_t{16} * 1024 * 1024;
// Longer names than this do not load (the loader's path buffers end sooner).
constexpr std::size_t MaxNameBytes = 1024;
// Reads go through a few cached blocks: the descriptors lie in one place and their names and lookup
// lists in another, so that one block would be read again for every descriptor.
constexpr std::size_t BlockBytes = std::size_t{16} * 1024;
constexpr std::size_t CachedBlocks = 8;

// Reads pieces of a file at offsets, a block at a time, each block taken from the budget.
class BlockReader
{
  public:
    BlockReader(HANDLE file, std::uint64_t size, ReadBudget& budget) : file_(file), size_(size), budget_(budget) {}

    // The `length` bytes at `offset`, or nothing when they do not lie in the file or the budget is spent.
    std::optional<std::string> Bytes(std::uint64_t offset, std::size_t length)
    {
        if (offset > size_ || size_ - offset < length)
            return std::nullopt;
        std::string piece;
        piece.reserve(length);
        while (piece.size() < length)
        {
            const std::uint64_t at = offset + piece.size();
            const std::string* block = BlockAt(at / BlockBytes);
            if (block == nullptr)
                return std::nullopt;
            const auto into = static_cast<std::size_t>(at % BlockBytes);
            piece.append(*block, into, std::min(block->size() - into, length - piece.size()));
        }
        return piece;
    }

    // The NUL-terminated bytes at `offset`, or nothing when no NUL comes within MaxNameBytes.
    std::optional<std::string> Text(std::uint64_t offset)
    {
        if (offset >= size_)
            return std::nullopt;
        auto bytes = Bytes(offset, static_cast<std::size_t>(std::min<std::uint64_t>(MaxNameBytes, size_ - offset)));
        if (!bytes)
            return std::nullopt;
        const auto end = bytes->find('\0');
        if (end == std::string::npos)
            return std::nullopt;
        bytes->resize(end);
        return bytes;
    }

    bool Spent() const noexcept { return budget_.Exhausted(); }

  private:
    struct Block
    {
        std::uint64_t index = 0;
        std::uint64_t lastUse = 0; // 0: empty
        std::string bytes;
    };

    // Block `index` of the file, from the cache or read into its least recently used place.
    const std::string* BlockAt(std::uint64_t index)
    {
        ++uses_;
        Block* oldest = &blocks_.front();
        for (Block& block : blocks_)
        {
            if (block.lastUse != 0 && block.index == index)
            {
                block.lastUse = uses_;
                return &block.bytes;
            }
            if (block.lastUse < oldest->lastUse)
                oldest = &block;
        }
        const std::uint64_t start = index * BlockBytes;
        const auto length = static_cast<std::size_t>(std::min<std::uint64_t>(BlockBytes, size_ - start));
        oldest->lastUse = 0;
        oldest->bytes.assign(length, '\0');
        if (!budget_.Take(length) || !ReadAt(start, oldest->bytes))
            return nullptr;
        oldest->index = index;
        oldest->lastUse = uses_;
        return &oldest->bytes;
    }

    bool ReadAt(std::uint64_t offset, std::string& into) const
    {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD read = 0;
        return ReadFile(file_, into.data(), static_cast<DWORD>(into.size()), &read, &at) && read == into.size();
    }

    HANDLE file_;
    std::uint64_t size_;
    ReadBudget& budget_;
    std::array<Block, CachedBlocks> blocks_{};
    std::uint64_t uses_ = 0;
};

template <typename T> std::optional<T> ValueAt(BlockReader& reader, std::uint64_t offset)
{
    const auto bytes = reader.Bytes(offset, sizeof(T));
    if (!bytes)
        return std::nullopt;
    T value;
    std::memcpy(&value, bytes->data(), sizeof value);
    return value;
}

// Where an RVA of the image lies in the file, as the loader maps the file: in the headers, in a
// section's bytes from the file, or in the zeros a section has in memory past them.
struct Place
{
    enum Kind
    {
        File,
        Zeros,
        Nowhere
    } kind = Nowhere;
    std::uint64_t offset = 0;
};

struct Sections
{
    std::vector<IMAGE_SECTION_HEADER> headers;
    DWORD sizeOfHeaders = 0;

    Place Of(DWORD rva) const
    {
        if (rva < sizeOfHeaders)
            return {Place::File, rva};
        for (const IMAGE_SECTION_HEADER& section : headers)
        {
            const DWORD extent = section.Misc.VirtualSize != 0 ? section.Misc.VirtualSize : section.SizeOfRawData;
            if (rva >= section.VirtualAddress && rva - section.VirtualAddress < extent)
            {
                const DWORD into = rva - section.VirtualAddress;
                if (into >= section.SizeOfRawData)
                    return {Place::Zeros, 0};
                return {Place::File, std::uint64_t{section.PointerToRawData} + into};
            }
        }
        return {};
    }
};

// The name at `rva` as the loader reads it: the bytes widened one by one, trailing spaces dropped
// (measured under Wine: "café.dll   " loads café.dll).
std::optional<std::wstring> NameAt(BlockReader& reader, const Sections& sections, DWORD rva)
{
    const Place place = sections.Of(rva);
    if (place.kind == Place::Zeros)
        return std::wstring();
    const auto bytes = place.kind == Place::File ? reader.Text(place.offset) : std::nullopt;
    if (!bytes)
        return std::nullopt;
    std::wstring name = Widened(*bytes);
    name.erase(name.find_last_not_of(L' ') + 1);
    return name;
}

// Whether the lookup list at `rva` names anything: its first entry is not zero.
std::optional<bool> ListUsed(BlockReader& reader, const Sections& sections, DWORD rva)
{
    const Place place = sections.Of(rva);
    if (place.kind == Place::Zeros)
        return false;
    const auto first = place.kind == Place::File ? ValueAt<ULONGLONG>(reader, place.offset) : std::nullopt;
    if (!first)
        return std::nullopt;
    return *first != 0;
}

void ReadDescriptors(BlockReader& reader, const Sections& sections, DWORD directoryRva, PeImports& result)
{
    for (std::size_t i = 0; i < MaxImportsRead; ++i)
    {
        const Place place = sections.Of(directoryRva + static_cast<DWORD>(i * sizeof(IMAGE_IMPORT_DESCRIPTOR)));
        if (place.kind == Place::Zeros)
            break; // zeros in memory: the all-zero entry
        const auto descriptor =
            place.kind == Place::File ? ValueAt<IMAGE_IMPORT_DESCRIPTOR>(reader, place.offset) : std::nullopt;
        if (!descriptor)
        {
            result.cut = reader.Spent();
            result.problem = result.cut ? std::wstring(L"the checker's reading budget ran out")
                                        : L"the import directory runs past the end of the file";
            return;
        }
        // The loader stops at the first entry without a name or without an address table, not only at
        // an all-zero one (measured under Wine: an entry with FirstThunk 0 in front of a DLL that is
        // nowhere, and the library loads).
        if (descriptor->Name == 0 || descriptor->FirstThunk == 0)
        {
            result.read = true;
            return;
        }
        const auto name = NameAt(reader, sections, descriptor->Name);
        const DWORD list =
            descriptor->OriginalFirstThunk != 0 ? descriptor->OriginalFirstThunk : descriptor->FirstThunk;
        const auto used = ListUsed(reader, sections, list);
        if (!name || !used)
        {
            result.cut = reader.Spent();
            result.problem = result.cut ? std::wstring(L"the checker's reading budget ran out")
                                        : L"the name or the lookup list of import " + std::to_wstring(i + 1) +
                                              L" lies outside the file";
            return;
        }
        // An empty lookup list: the loader skips the DLL (measured under Wine: a DLL that is nowhere,
        // with nothing imported from it, and the library loads).
        result.dlls.push_back({*name, *used});
    }
    result.cut = true;
    result.read = true;
}

// What a library for another processor is, in words.
std::wstring MachineText(WORD machine)
{
    switch (machine)
    {
    case IMAGE_FILE_MACHINE_I386:
        return L"a 32-bit (x86) library";
    case IMAGE_FILE_MACHINE_ARM64:
        return L"an ARM64 library";
    case IMAGE_FILE_MACHINE_ARMNT:
        return L"a 32-bit ARM library";
    default:
        return L"a library for another processor (machine type " + Hex(machine, 4) + L")";
    }
}

} // namespace

bool ReadBudget::Take(std::uint64_t bytes) noexcept
{
    if (bytes > left_)
    {
        exhausted_ = true;
        return false;
    }
    left_ -= bytes;
    return true;
}

std::optional<PeFile> PeFile::Open(const std::wstring& path)
{
    runtime::KernelHandleOwner file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file || !GetFileInformationByHandle(file.Get(), &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return std::nullopt;
    const std::uint64_t size = (std::uint64_t{information.nFileSizeHigh} << 32) | information.nFileSizeLow;
    const FileIdentity identity{information.dwVolumeSerialNumber,
                                (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow};
    return PeFile(std::move(file), size, identity);
}

PeImports PeFile::ReadImports(ReadBudget& budget) const
{
    PeImports result;
    BlockReader reader(file_.Get(), size_, budget);
    const auto dos = ValueAt<IMAGE_DOS_HEADER>(reader, 0);
    if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE)
    {
        result.notLoadable = L"no Windows library (it does not start with an MZ header)";
        return result;
    }
    const auto ntOffset = static_cast<std::uint64_t>(static_cast<DWORD>(dos->e_lfanew));
    const auto signature = ValueAt<DWORD>(reader, ntOffset);
    const auto fileHeader = ValueAt<IMAGE_FILE_HEADER>(reader, ntOffset + sizeof(DWORD));
    if (!signature || *signature != IMAGE_NT_SIGNATURE || !fileHeader)
    {
        result.notLoadable = L"no Windows library (an MZ header without a PE header: a DOS program?)";
        return result;
    }
    const auto nt = ValueAt<IMAGE_NT_HEADERS64>(reader, ntOffset);
    if (fileHeader->Machine != IMAGE_FILE_MACHINE_AMD64)
    {
        result.notLoadable =
            MachineText(fileHeader->Machine) + L"; Korvane is a 64-bit (x64) program and loads only x64 libraries";
        return result;
    }
    if (!nt || nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC)
    {
        result.notLoadable = L"an x64 image whose optional header is not the 64-bit kind (PE32+)";
        return result;
    }
    result.isPe64 = true;

    Sections sections;
    sections.sizeOfHeaders = nt->OptionalHeader.SizeOfHeaders;
    const std::uint64_t firstSection =
        ntOffset + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + nt->FileHeader.SizeOfOptionalHeader;
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i)
    {
        const auto section = ValueAt<IMAGE_SECTION_HEADER>(reader, firstSection + i * sizeof(IMAGE_SECTION_HEADER));
        if (!section)
        {
            result.problem = L"the section table runs past the end of the file";
            return result;
        }
        sections.headers.push_back(*section);
    }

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
    if (sections.Of(directory.VirtualAddress).kind == Place::Nowhere)
    {
        result.problem = L"the import directory lies outside the file's sections";
        return result;
    }
    ReadDescriptors(reader, sections, directory.VirtualAddress, result);
    return result;
}

PeImports ReadPeImports(const std::wstring& path)
{
    ReadBudget budget(OwnBudgetBytes);
    const auto file = PeFile::Open(path);
    if (!file)
        throw runtime::Error(runtime::FailedCallText(L"The library's file could not be opened to read its headers"));
    return file->ReadImports(budget);
}

} // namespace korvane::tools
