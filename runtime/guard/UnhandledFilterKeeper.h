#pragma once
// The process's unhandled-exception filter, the last code that runs when an exception finds no
// handler. A library may point it into its own code (SetUnhandledExceptionFilter) and then be
// unloaded: the next unhandled exception would jump into memory that is gone.

#include <windows.h>

namespace korvane::runtime
{

// Puts the filter back, as it was when this was made, when it goes out of scope.
class UnhandledFilterKeeper
{
  public:
    // The system offers no way to read the filter but to replace it: it is replaced and at once put
    // back. For that moment the process has none, which is harmless on the one thread that calls
    // libraries.
    UnhandledFilterKeeper() noexcept : saved_(SetUnhandledExceptionFilter(nullptr))
    {
        SetUnhandledExceptionFilter(saved_);
    }
    ~UnhandledFilterKeeper() { SetUnhandledExceptionFilter(saved_); }
    UnhandledFilterKeeper(const UnhandledFilterKeeper&) = delete;
    UnhandledFilterKeeper& operator=(const UnhandledFilterKeeper&) = delete;

  private:
    LPTOP_LEVEL_EXCEPTION_FILTER saved_;
};

} // namespace korvane::runtime
