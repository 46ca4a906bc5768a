#pragma once
// A loaded module's import address table: the slots through which its code calls other modules'
// functions, filled in by the loader before the module's DllMain runs.

#include <functional>

#include <windows.h>

namespace korvane::libcall
{

// Calls `visit(dllName, functionName, address)` for each function `module` imports, with the address its
// slot holds (`functionName` null for an import by ordinal, or from a table that keeps no names), and
// puts what it returns into the slot where that is not null. The slots are written through their pages'
// protection, which is put back.
void RedirectImports(HMODULE module,
                     const std::function<void*(const char* dllName, const char* name, void* address)>& visit);

} // namespace korvane::libcall
