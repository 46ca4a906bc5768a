#pragma once
// Calls into a library so that nothing the library lets escape can take the program down.

#include "runtime/guard/FloatingPointState.h"
#include "runtime/guard/ThreadDpiAwareness.h"

#include <windows.h>

namespace korvane::runtime
{

// Calls `function(argument)` (a function of one pointer returning a pointer) and returns its result.
// A processor fault or structured exception that the function does not handle itself comes out as
// LibraryFault, a C++ exception as LibraryCxxException; both name the library that holds `function`,
// wherever the exception was raised. They are built before this returns, while the library is still
// loaded, so the caller may unload it as the exception passes. The C++ exception's text is read and
// the exception object destroyed under the same guard: a library whose what() or destructor faults
// comes out as a LibraryFault of its own. Whichever way the call ends, the thread's floating-point
// settings are `programSettings` again before anything else of the program runs, and the thread's DPI
// awareness is what it was before the call. When `libraryLeft`
// is given, it receives the settings exactly as the call left them (after a return, or where a fault
// or exception ended it), read before the program's are put back: what the checker reports on; and
// `awarenessLeft` the DPI awareness as the call left it.
void* CallGuarded(FARPROC function, const void* argument, const FloatingPointState& programSettings,
                  FloatingPointState* libraryLeft = nullptr, ThreadDpiAwareness* awarenessLeft = nullptr);

} // namespace korvane::runtime
