#pragma once

#include <string>

#include <windows.h>

namespace korvane::benchmarks
{

// While it lives, a bare "mySampleLibrary.dll" is looked for in `folder` right after this executable's
// own folder (which holds none), by the program's call and the floor alike.
class LibraryFolder
{
  public:
    explicit LibraryFolder(const std::wstring& folder) { SetDllDirectoryW(folder.c_str()); }
    ~LibraryFolder() { SetDllDirectoryW(nullptr); }
    LibraryFolder(const LibraryFolder&) = delete;
    LibraryFolder& operator=(const LibraryFolder&) = delete;
};

} // namespace korvane::benchmarks
