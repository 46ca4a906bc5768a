#pragma once
// The checks of the load and the look-up: loads, export-found.

#include "libcall/LibraryContract.h"

#include <string>

#include <windows.h>

namespace korvane::tools
{

class CheckReport;

// `library` as the load left it (null when it failed, with the load's error in `error`).
void CheckLoaded(HMODULE library, unsigned long error, CheckReport& report);

// What the report says of a load that failed with `error`.
std::wstring LoadFailure(unsigned long error);

// `getMyText` as the look-up in `library` found it (null when it did not).
void CheckExportFound(HMODULE library, libcall::TextFunction getMyText, CheckReport& report);

} // namespace korvane::tools
