#pragma once

#include <stdexcept>
#include <string>

namespace wd
{

// Something a case needs did not happen (a file could not be copied, no window appeared): the case
// ends with one FAIL line that says what.
class DriverError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// The system's text for GetLastError(), for the message of a DriverError.
std::string LastErrorText();

} // namespace wd
