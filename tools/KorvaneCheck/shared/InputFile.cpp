#include "tools/KorvaneCheck/shared/InputFile.h"

#include "runtime/win32/HandleOwner.h"

#include <cstring>
#include <vector>

#include <windows.h>

namespace korvane::tools
{
namespace
{

constexpr unsigned char Utf16Mark[] = {0xFF, 0xFE};
constexpr unsigned char Utf8Mark[] = {0xEF, 0xBB, 0xBF};

// The longest input file read: far more than any text a window holds.
constexpr LONGLONG MaxInputBytes = LONGLONG{256} * 1024 * 1024;

} // namespace

std::optional<std::wstring> ReadInputFile(const std::wstring& path)
{
    const runtime::KernelHandleOwner file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || !GetFileSizeEx(file.Get(), &size) || size.QuadPart > MaxInputBytes)
        return std::nullopt;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size.QuadPart));
    DWORD read = 0;
    if (!bytes.empty() &&
        (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size()))
        return std::nullopt;
    if (bytes.size() >= 2 && std::memcmp(bytes.data(), Utf16Mark, 2) == 0)
    {
        if (bytes.size() % 2 != 0)
            return std::nullopt;
        std::wstring text((bytes.size() - 2) / 2, L'\0');
        std::memcpy(text.data(), bytes.data() + 2, bytes.size() - 2);
        return text;
    }
    std::size_t start = 0;
    if (bytes.size() >= 3 && std::memcmp(bytes.data(), Utf8Mark, 3) == 0)
        start = 3;
    const auto* const utf8 = reinterpret_cast<const char*>(bytes.data() + start);
    const int length = static_cast<int>(bytes.size() - start);
    if (length == 0)
        return std::wstring();
    const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, length, nullptr, 0);
    if (units <= 0)
        return std::nullopt;
    std::wstring text(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8, length, text.data(), units);
    return text;
}

bool WriteInputFile(const std::wstring& path, const std::wstring& text)
{
    const runtime::KernelHandleOwner file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    std::vector<unsigned char> bytes(std::begin(Utf16Mark), std::end(Utf16Mark));
    bytes.resize(2 + text.size() * sizeof(wchar_t));
    std::memcpy(bytes.data() + 2, text.data(), text.size() * sizeof(wchar_t));
    DWORD written = 0;
    return WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

} // namespace korvane::tools
