#pragma once

namespace korvane::app
{

// Makes the system look for libraries only beside the executable, in System32 and in folders added
// with AddDllDirectory: never in the current directory or on PATH, where anyone could plant a
// "mySampleLibrary.dll". Call before anything loads a library.
void RestrictLibrarySearch();

} // namespace korvane::app
