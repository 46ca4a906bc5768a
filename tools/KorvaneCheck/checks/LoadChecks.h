#pragma once
// The checks of the load and the look-up: loads, load-time, export-found.

#include "libcall/LibraryContract.h"

#include <string>

#include <windows.h>

namespace korvane::tools
{

class CheckReport;

// Above this a load is slow enough to be felt at every press.
inline constexpr unsigned long long LoadTimeLimitMilliseconds = 200;

// `library` as the load left it (null when it failed, with the load's error in `error`).
void CheckLoaded(HMODULE library, unsigned long error, CheckReport& report);

// How long the load took, DllMain included: a warning above the limit.
void CheckLoadTime(unsigned long long milliseconds, CheckReport& report);

// What the report says of a load that failed with `error`.
std::wstring LoadFailure(unsigned long error);

// `getMyText` as the look-up in `library` found it (null when it did not).
void CheckExportFound(HMODULE library, libcall::TextFunction getMyText, CheckReport& report);

} // namespace korvane::tools
