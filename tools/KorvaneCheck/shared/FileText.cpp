#include "tools/KorvaneCheck/shared/FileText.h"

namespace korvane::tools
{
std::wstring Widened(std::string_view bytes)
{
    std::wstring wide;
    wide.reserve(bytes.size());
    // Through unsigned char first: where char is signed, E9 would otherwise widen to FFE9.
    for (const char byte : bytes)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(byte));
    return wide;
}

std::wstring FileNamedAfter(const std::wstring& folder, const std::wstring& library, std::wstring_view rest)
{
    std::wstring name = library.substr(library.find_last_of(L"\\/") + 1);
    if (const auto dot = name.find_last_of(L'.'); dot != std::wstring::npos && dot != 0)
        name.erase(dot);
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\' && path.back() != L'/')
        path += L'\\';
    return path + name + std::wstring(rest);
}

} // namespace korvane::tools
