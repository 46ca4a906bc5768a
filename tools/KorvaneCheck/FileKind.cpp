/*
 * Reads the first 4 KiB of a file and follows the chain of its headers, from the MZ header to the
 * PE signature to the machine field, and returns a phrase for the first link that is missing or
 * not for x64. Each test relies on the ones before it, so their order matters. Nothing is kept
 * between calls.
 */
#include "tools/KorvaneCheck/FileKind.h"

#include "runtime/HandleOwner.h"

#include <array>
#include <cstring>

#include <windows.h>

namespace korvane::tools
{
namespace
{

constexpr std::wstring_view OnlyX64 = L"; Korvane is a 64-bit (x64) program and loads only x64 libraries";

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
        wchar_t hex[8];
        swprintf(hex, 8, L"%04X", machine);
        return L"a library for another processor (machine type " + std::wstring(hex) + L")";
    }
}

} // namespace

bool IsFile(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring DescribeUnloadableFile(const std::wstring& path)
{
    const runtime::KernelHandleOwner file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::array<unsigned char, 4096> head{};
    DWORD read = 0;
    if (!file || !ReadFile(file.Get(), head.data(), static_cast<DWORD>(head.size()), &read, nullptr))
        return L"a file the checker could not read";
    IMAGE_DOS_HEADER dos{};
    if (read < sizeof dos || (std::memcpy(&dos, head.data(), sizeof dos), dos.e_magic != IMAGE_DOS_SIGNATURE))
        return L"no Windows library (it does not start with an MZ header)";
    const auto offset = static_cast<std::size_t>(static_cast<DWORD>(dos.e_lfanew));
    IMAGE_FILE_HEADER header{};
    DWORD signature = 0;
    // The first test keeps the unsigned subtraction from wrapping, and a negative e_lfanew, turned
    // into a huge offset by the cast, fails it too. With 4096 bytes read, an offset of 4072 leaves
    // exactly the 24 bytes needed; 4080 leaves 16 and is refused.
    if (offset > read || read - offset < sizeof signature + sizeof header)
        return L"no Windows library (its PE header is missing or lies past the first 4 KiB)";
    std::memcpy(&signature, head.data() + offset, sizeof signature);
    if (signature != IMAGE_NT_SIGNATURE)
        return L"no Windows library (an MZ header without a PE header: a DOS program?)";
    std::memcpy(&header, head.data() + offset + sizeof signature, sizeof header);
    if (header.Machine != IMAGE_FILE_MACHINE_AMD64)
        return MachineText(header.Machine) + std::wstring(OnlyX64);
    // Reached by elimination: the optional header is not read here, so the phrase holds only for a
    // file already known not to load.
    return L"an x64 image whose optional header is not the 64-bit kind (PE32+)";
}

} // namespace korvane::tools
