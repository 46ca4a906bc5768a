#include "tools/KorvaneCheck/shared/ImportNames.h"

#include <vector>

#include <windows.h>

namespace korvane::tools
{
namespace
{

bool IsSeparator(wchar_t unit)
{
    return unit == L'\\' || unit == L'/';
}

// Case-insensitive, as the file system compares names.
bool SameText(std::wstring_view a, std::wstring_view b)
{
    return a.size() == b.size() && CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                                        static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

} // namespace

std::wstring LoaderFileName(std::wstring_view name)
{
    const auto lastPart = name.find_last_of(L"\\/");
    const std::wstring_view file = lastPart == std::wstring_view::npos ? name : name.substr(lastPart + 1);
    std::wstring looked(name);
    if (file.find(L'.') == std::wstring_view::npos)
        looked += L".dll";
    return looked;
}

NameShape ShapeOf(std::wstring_view name)
{
    if ((!name.empty() && IsSeparator(name.front())) || (name.size() >= 2 && name[1] == L':'))
        return NameShape::Absolute;
    return name.find_first_of(L"\\/") == std::wstring_view::npos ? NameShape::Bare : NameShape::WithFolders;
}

std::wstring FullPathOf(std::wstring_view name)
{
    std::wstring text(name);
    const DWORD length = GetFullPathNameW(text.c_str(), 0, nullptr, nullptr);
    if (length == 0)
        return text;
    std::vector<wchar_t> full(length);
    const DWORD written = GetFullPathNameW(text.c_str(), length, full.data(), nullptr);
    return written == 0 || written >= length ? text : std::wstring(full.data(), written);
}

Destination DestinationOf(const std::wstring& folder, std::wstring_view name)
{
    const std::wstring base = FullPathOf(folder);
    std::wstring joined = base;
    if (!joined.empty() && !IsSeparator(joined.back()))
        joined += L'\\';
    Destination destination{FullPathOf(joined + std::wstring(name)), false};
    const std::wstring_view path = destination.path;
    destination.inside = path.size() > joined.size() && SameText(path.substr(0, joined.size()), joined);
    return destination;
}

} // namespace korvane::tools
