#pragma once
// Calls into a library so that nothing the library lets escape can take the program down.

#include <windows.h>

namespace rtl
{

// Calls `function(argument)` (a function of one pointer returning a pointer) and returns its result.
// A processor fault or structured exception that the function does not handle itself comes out as
// EExternal (EAccessViolation for an access violation); a C++ exception comes out as
// ELibraryException. Both are built before this returns, while the function's module is still
// loaded, so the caller may unload it as the exception passes.
void* CallGuarded(FARPROC function, const void* argument);

} // namespace rtl
