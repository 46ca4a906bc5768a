#pragma once
// Where Korvane would find each DLL a library imports. Korvane limits the search at start-up
// (SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS)) and loads the library beside
// Korvane.exe, so an import is found beside the library or in System32 and never in the current
// directory or on PATH.

#include <string>

namespace korvane::tools
{

struct PeImports;
class CheckReport;

// One check per imported DLL: a system DLL, beside the library (whose own imports are then checked
// too), or nowhere (a failure naming it). A Microsoft C++ run-time DLL that is not beside the library
// is a warning: not part of Windows, but commonly installed. `imports` is the library's own.
void CheckImports(const std::wstring& libraryPath, const PeImports& imports, CheckReport& report);

} // namespace korvane::tools
