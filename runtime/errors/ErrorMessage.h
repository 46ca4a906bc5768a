#pragma once

#include <exception>
#include <string>

namespace korvane::runtime
{

// The text to show a person for any exception: our own exceptions' messages, a standard exception's
// what(), or a plain sentence for anything else.
std::wstring MessageOf(const std::exception_ptr& exception);

// Whether the exception is the silent kind (SilentAbort), which no report shows.
bool IsSilent(const std::exception_ptr& exception);

} // namespace korvane::runtime
