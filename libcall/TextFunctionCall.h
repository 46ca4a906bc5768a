#pragma once
// The middle steps of a call: find "GetMyText" in the loaded library, and call it under the guard.

#include "libcall/LibraryContract.h"
#include "runtime/guard/FloatingPointState.h"
#include "runtime/guard/ThreadDpiAwareness.h"

#include <windows.h>

namespace korvane::libcall
{

// The library's "GetMyText", looked up by its name in the system's ANSI code page (the name is plain
// ASCII, so the bytes are exactly "GetMyText"); null when it has no such export.
TextFunction FindTextFunction(HMODULE library);

// Calls `function(input)` under the fault guard and returns its answer, still the library's to hand
// over. A fault or C++ exception that leaves it comes out as the run time's LibraryFault or
// LibraryCxxException; either way the thread's floating-point settings are `programSettings` again.
// `libraryLeft` and `awarenessLeft`, when given, receive the floating-point settings and the thread's DPI
// awareness as the library left them, before they are put back.
const wchar_t* CallTextFunction(TextFunction function, const wchar_t* input,
                                const runtime::FloatingPointState& programSettings,
                                runtime::FloatingPointState* libraryLeft = nullptr,
                                runtime::ThreadDpiAwareness* awarenessLeft = nullptr);

} // namespace korvane::libcall
