#pragma once
// How the loader takes the name of an imported DLL, measured under Wine 8 with libraries made for
// it: a name with no extension gets ".dll"; a bare name is looked for in each folder of the search
// (for Korvane: beside the library, then the system folder); a name with folders in it is taken
// relative to each of those folders in turn, ".." and all, even when that leads out of them ("..\x.dll"
// loads the x.dll above the library's folder); an absolute name is taken as it is.

#include <string>
#include <string_view>

namespace korvane::tools
{

enum class NameShape
{
    Bare,        // "x.dll"
    WithFolders, // "sub\x.dll", "..\x.dll", "0\..\x.dll"
    Absolute,    // "C:\x.dll", "\x.dll", "\\server\share\x.dll"
};

// The file name the loader looks for: `name` with ".dll" when its last part has no extension.
std::wstring LoaderFileName(std::wstring_view name);

NameShape ShapeOf(std::wstring_view name);

// Where `name` leads from `folder`, folded as the loader folds it (by the text alone, without asking
// the file system), and whether it stays inside `folder`.
struct Destination
{
    std::wstring path;
    bool inside = false;
};
Destination DestinationOf(const std::wstring& folder, std::wstring_view name);

// The full path of an absolute name, folded the same way.
std::wstring FullPathOf(std::wstring_view name);

} // namespace korvane::tools
