#pragma once

#include <string>

namespace korvane::runtime
{

// What the system says about an error code of GetLastError, for a person to read: "error 126: The
// specified module could not be found." An insert the text leaves open ("%1") reads "the file".
std::wstring SystemErrorText(unsigned long error);

// `what` followed by the system's text for the last error: "The window could not be created (error
// 1407: Cannot find window class.)". Call straight after the call that failed.
std::wstring FailedCallText(const std::wstring& what);

} // namespace korvane::runtime
