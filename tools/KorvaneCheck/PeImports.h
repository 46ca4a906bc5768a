#pragma once
// The DLLs a library imports, read from its file the way `objdump -p` lists them ("DLL Name: ..."),
// without loading it: the headers, the section table and the import directory, each offset checked
// against the file's size.

#include <string>
#include <vector>

namespace korvane::tools
{

struct PeImports
{
    bool isPe64 = false;            // a PE32+ image for x64: a file Korvane could load at all
    bool read = false;              // the import directory was read (an image without one has no imports)
    std::wstring problem;           // why it was not, for a person
    std::vector<std::wstring> dlls; // in the order of the import directory
};

PeImports ReadPeImports(const std::wstring& path);

} // namespace korvane::tools
