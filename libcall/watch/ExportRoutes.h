#pragma once
// The system modules' own entries for the interposed functions, in their export tables, for a library
// that finds a system function by reading a module's export table itself, not through the loader or
// GetProcAddress, and so past everything the session redirects. From the first session on, each such
// entry leads to a small route near its module (an export entry is an offset from the module's base,
// so within 4 GiB of it). A route sends a call made from the library's code to the session's function
// (Interposed.h), and every other call, the program's and the system's, on to the system's function
// unchanged. A function that changes a window and makes nothing the session writes down
// (SetWindowLongPtrW, SetWindowSubclass, ...) is routed too: the library's call goes on to the system's
// function once the session has read the windows as they were (WindowBaseline.h). Routes stay for the
// life of the process: a DLL mapped while a session ran may have bound its imports to them.

#include <string_view>

#include <windows.h>

namespace korvane::libcall
{

// Routes the system modules already loaded that export interposed functions, once per process.
void RouteSystemExports();

// Routes `module`, mapped from `path` while a session runs (the loader's lock held), where it is one of
// the system modules that hold watched functions, unless it is routed already.
void RouteSystemExports(HMODULE module, std::wstring_view path);

// The system's function where `address` is the entry of a route, and `address` otherwise: what the
// session keeps and compares is always the system's own address.
void* SystemAddressOf(void* address) noexcept;

} // namespace korvane::libcall
