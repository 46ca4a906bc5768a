#pragma once

#include "runtime/win32/SystemError.h"
#include "runtime/win32/TextEncoding.h"

#include <stdexcept>
#include <string>

namespace korvane::tests::window
{

// Something a case needs did not happen (a file could not be copied, no window appeared): the case
// ends with one FAIL line that says what.
class DriverError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// A Win32 call that a case needs failed: `what`, then the system's text for GetLastError(). `what` is
// put together from texts only, so that no other call can change the error before it is read.
inline DriverError FailedCall(const std::wstring& what)
{
    return DriverError(runtime::ToUtf8(runtime::FailedCallText(what)));
}

} // namespace korvane::tests::window
