/*
 * Reads the names a loaded library exports straight from its image in memory, and picks those that
 * resemble the name Korvane looks for. The module must be mapped as an image and stay loaded while
 * ExportNames runs; the strings it returns are copies.
 */
#include "tools/KorvaneCheck/ExportNames.h"

#include "libcall/LibraryContract.h"
#include "runtime/TextEncoding.h"

#include <algorithm>
#include <cwctype>

namespace korvane::tools
{
namespace
{

std::wstring Lower(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

} // namespace

std::vector<std::wstring> ExportNames(HMODULE module)
{
    // A loaded image lies in memory as its headers describe it: every RVA is an offset from its base.
    const auto* const base = reinterpret_cast<const unsigned char*>(module);
    const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* const nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    // A library that exports nothing has no export directory, which gives an empty list.
    if (directory.VirtualAddress == 0 || directory.Size == 0)
        return {};
    const auto* const exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    const auto* const names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    std::vector<std::wstring> result;
    // Counts names, not functions, so an export that has only an ordinal does not appear.
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        result.push_back(runtime::FromUtf8(reinterpret_cast<const char*>(base + names[i])));
    return result;
}

// Finds the wanted name anywhere in an export, ignoring case: for GetMyText both getmytext and
// _GetMyText@4 match, but GetText does not.
std::vector<std::wstring> NearMisses(const std::vector<std::wstring>& names)
{
    const std::wstring nearTo = Lower(std::wstring(libcall::ExportName));
    std::vector<std::wstring> misses;
    for (const std::wstring& name : names)
        if (Lower(name).find(nearTo) != std::wstring::npos)
            misses.push_back(name);
    return misses;
}

} // namespace korvane::tools
