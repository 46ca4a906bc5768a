#include "tools/KorvaneCheck/checks/ExportNames.h"

#include "libcall/LibraryContract.h"
#include "tools/KorvaneCheck/shared/ConsoleText.h"
#include "tools/KorvaneCheck/shared/FileText.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace korvane::tools
{
namespace
{

// Ordinals are 16-bit, so a directory with more names than this has nothing more to say.
constexpr DWORD MaxNamesRead = 65536;
// The loader reads names without a bound; a longer one is no near miss anyone would write.
constexpr std::size_t MaxNameBytes = 4096;
constexpr std::size_t MaxForwarderBytes = 512;

// The image as the loader mapped it: `SizeOfImage` bytes from the module's base, of which a page may
// still be unreadable (a section with no access, a gap). Reads go through VirtualQuery, so that no
// value of the directory can make the checker itself fault.
class MappedImage
{
  public:
    explicit MappedImage(HMODULE module) : base_(reinterpret_cast<std::uintptr_t>(module))
    {
        // The loader checked the headers before it mapped the image, but only as far as it needed them:
        // each field is trusted only as far as the ones before it say the image reaches.
        size_ = sizeof(IMAGE_DOS_HEADER);
        const auto dos = At<IMAGE_DOS_HEADER>(0);
        if (!dos || dos->e_lfanew < 0)
        {
            size_ = 0;
            return;
        }
        size_ = static_cast<std::size_t>(dos->e_lfanew) + sizeof(IMAGE_NT_HEADERS64);
        const auto nt = At<IMAGE_NT_HEADERS64>(static_cast<std::size_t>(dos->e_lfanew));
        size_ = nt ? nt->OptionalHeader.SizeOfImage : 0;
        if (nt && nt->OptionalHeader.NumberOfRvaAndSizes > IMAGE_DIRECTORY_ENTRY_EXPORT)
            exports_ = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    }

    const IMAGE_DATA_DIRECTORY& Exports() const noexcept { return exports_; }

    // A copy of the value at `rva`, or nothing when any of its bytes is outside the image or unreadable.
    template <typename T> std::optional<T> At(std::uint64_t rva) const
    {
        if (!Readable(rva, sizeof(T)))
            return std::nullopt;
        T value;
        std::memcpy(&value, reinterpret_cast<const void*>(base_ + rva), sizeof value);
        return value;
    }

    // The NUL-terminated bytes at `rva`, or nothing when no NUL comes within `maxBytes` readable bytes.
    std::optional<std::string_view> TextAt(std::uint64_t rva, std::size_t maxBytes) const
    {
        if (rva >= size_)
            return std::nullopt;
        const std::size_t limit = std::min<std::uint64_t>(size_ - rva, maxBytes);
        const auto* const start = reinterpret_cast<const char*>(base_ + rva);
        std::size_t scanned = 0;
        while (scanned < limit)
        {
            const std::size_t span = std::min(ReadableSpan(rva + scanned), limit - scanned);
            if (span == 0)
                return std::nullopt;
            if (const void* nul = std::memchr(start + scanned, '\0', span))
                return std::string_view(start, static_cast<std::size_t>(static_cast<const char*>(nul) - start));
            scanned += span;
        }
        return std::nullopt;
    }

  private:
    // How many bytes from `rva` on can be read, up to the end of their region and of the image.
    std::size_t ReadableSpan(std::uint64_t rva) const
    {
        if (rva >= size_)
            return 0;
        const std::uintptr_t address = base_ + rva;
        if (address < regionStart_ || address >= regionEnd_)
        {
            MEMORY_BASIC_INFORMATION info{};
            if (VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof info) == 0)
                return 0;
            const DWORD access = info.Protect & 0xFF;
            const bool readable =
                info.State == MEM_COMMIT && (info.Protect & PAGE_GUARD) == 0 &&
                (access == PAGE_READONLY || access == PAGE_READWRITE || access == PAGE_WRITECOPY ||
                 access == PAGE_EXECUTE_READ || access == PAGE_EXECUTE_READWRITE || access == PAGE_EXECUTE_WRITECOPY);
            if (!readable)
                return 0;
            regionStart_ = reinterpret_cast<std::uintptr_t>(info.BaseAddress);
            regionEnd_ = regionStart_ + info.RegionSize;
        }
        return static_cast<std::size_t>(std::min<std::uint64_t>(regionEnd_ - address, size_ - rva));
    }

    bool Readable(std::uint64_t rva, std::size_t length) const
    {
        if (rva > size_ || size_ - rva < length)
            return false;
        std::size_t covered = 0;
        while (covered < length)
        {
            const std::size_t span = ReadableSpan(rva + covered);
            if (span == 0)
                return false;
            covered += span;
        }
        return true;
    }

    std::uintptr_t base_;
    std::size_t size_ = 0;
    IMAGE_DATA_DIRECTORY exports_{};
    // The last readable region found, so that a table is not queried page by page.
    mutable std::uintptr_t regionStart_ = 0;
    mutable std::uintptr_t regionEnd_ = 0;
};

bool ContainsExportName(std::string_view name)
{
    const std::wstring_view wanted = libcall::ExportName;
    if (name.size() < wanted.size())
        return false;
    for (std::size_t at = 0; at + wanted.size() <= name.size(); ++at)
    {
        bool same = true;
        for (std::size_t i = 0; i < wanted.size() && same; ++i)
        {
            const auto byte = static_cast<unsigned char>(name[at + i]);
            const auto lower = byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte;
            const wchar_t unit = wanted[i];
            same = static_cast<wchar_t>(lower) == (unit >= L'A' && unit <= L'Z' ? unit - L'A' + L'a' : unit);
        }
        if (same)
            return true;
    }
    return false;
}

bool IsExportName(std::string_view name)
{
    return Widened(name) == libcall::ExportName;
}

// What the function table says of the export at name index `index`: the forwarder it names, if its
// RVA lies inside the export directory (that is how the format tells a forwarder from code).
std::optional<std::wstring> ForwarderOf(const MappedImage& image, const IMAGE_EXPORT_DIRECTORY& exports, DWORD index,
                                        bool& cut)
{
    const auto ordinal = image.At<WORD>(exports.AddressOfNameOrdinals + std::uint64_t{index} * sizeof(WORD));
    const auto function = ordinal && *ordinal < exports.NumberOfFunctions
                              ? image.At<DWORD>(exports.AddressOfFunctions + std::uint64_t{*ordinal} * sizeof(DWORD))
                              : std::nullopt;
    if (!function)
    {
        cut = true;
        return std::nullopt;
    }
    const IMAGE_DATA_DIRECTORY& directory = image.Exports();
    if (*function < directory.VirtualAddress || *function - directory.VirtualAddress >= directory.Size)
        return std::nullopt;
    const auto target = image.TextAt(*function, MaxForwarderBytes);
    return target ? Widened(*target) : std::wstring(L"(a forwarder whose text does not end in the image)");
}

std::wstring QuotedName(const std::wstring& name)
{
    return L"\"" + Escaped(name, 80) + L"\"";
}

} // namespace

ExportLookup LookUpExports(HMODULE module)
{
    ExportLookup lookup;
    const MappedImage image(module);
    const IMAGE_DATA_DIRECTORY& directory = image.Exports();
    if (directory.VirtualAddress == 0 || directory.Size == 0)
        return lookup;
    const auto exports = image.At<IMAGE_EXPORT_DIRECTORY>(directory.VirtualAddress);
    if (!exports)
    {
        lookup.cut = true;
        return lookup;
    }
    const DWORD count = std::min(exports->NumberOfNames, MaxNamesRead);
    lookup.namesSkipped = exports->NumberOfNames - count;
    for (DWORD i = 0; i < count; ++i)
    {
        const auto nameRva = image.At<DWORD>(exports->AddressOfNames + std::uint64_t{i} * sizeof(DWORD));
        if (!nameRva)
        {
            // The rest of the table lies outside the image too.
            lookup.cut = true;
            break;
        }
        const auto name = image.TextAt(*nameRva, MaxNameBytes);
        if (!name)
        {
            lookup.cut = true;
            continue;
        }
        if (IsExportName(*name))
        {
            lookup.forwardedTo = ForwarderOf(image, *exports, i, lookup.cut);
            lookup.exactNameFound = !lookup.forwardedTo;
        }
        else if (ContainsExportName(*name))
        {
            if (lookup.nearMisses.size() < NearMissesShown)
                lookup.nearMisses.push_back(Widened(*name));
            ++lookup.nearMissCount;
        }
    }
    return lookup;
}

std::wstring MissingExportFinding(HMODULE module)
{
    const ExportLookup lookup = LookUpExports(module);
    const std::wstring name(libcall::ExportName);
    std::wstring found = L"none";
    if (lookup.forwardedTo)
    {
        found = L"a forwarder, " + QuotedName(*lookup.forwardedTo) + L": the export names a function of another DLL " +
                L"instead of code of the library, the loader looks that DLL up when GetProcAddress asks for " + name +
                L", and it could not resolve it (the DLL is neither beside the library nor in the system folder, or "
                L"does not export that function); export " +
                name + L" itself, or ship the DLL it forwards to beside the library";
    }
    else if (lookup.exactNameFound)
        found = L"none by GetProcAddress, but the name " + name +
                L" is in the export directory: its names are out of order, and the loader looks a name up by "
                L"halving the sorted table, so it missed it (the linker sorts them; a tool that changed the file "
                L"after it did not)";
    else if (lookup.nearMissCount != 0)
    {
        found += L", but";
        for (const std::wstring& miss : lookup.nearMisses)
            found += L" " + QuotedName(miss);
        if (lookup.nearMissCount > lookup.nearMisses.size())
            found += L" and " + std::to_wstring(lookup.nearMissCount - lookup.nearMisses.size()) + L" more";
        found += L" (the name must be exactly " + name + L"; in C++ declare it extern \"C\")";
    }
    if (lookup.cut)
        found += L" (part of its export directory lies outside the image; the checker read only what lies inside)";
    if (lookup.namesSkipped != 0)
        found += L" (the checker read its first " + std::to_wstring(MaxNamesRead) + L" names and skipped " +
                 std::to_wstring(lookup.namesSkipped) + L")";
    return found + L" (Korvane shows \"" + libcall::ExportNotFoundText + L"\")";
}

} // namespace korvane::tools
