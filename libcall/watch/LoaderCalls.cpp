// The loader's functions: a library that looks a system function up by name at run time gets the
// session's own, as one that imports it does.

#include "libcall/watch/Interposed.h"
#include "libcall/watch/SystemModules.h"

#include <array>

#include <windows.h>

namespace korvane::libcall
{
namespace
{

FARPROC WINAPI OwnGetProcAddress(HMODULE module, LPCSTR name)
{
    const FARPROC found = GetProcAddress(module, name);
    // Only a system module's functions are the system's; by ordinal, nothing says which it is.
    if (found == nullptr || IS_INTRESOURCE(name) || !IsSystemModule(module))
        return found;
    if (void* const own = InterposeFor(name, reinterpret_cast<void*>(found)))
        return reinterpret_cast<FARPROC>(own);
    return found;
}

const std::array loaderCalls{
    InterposedFunction{"GetProcAddress", reinterpret_cast<void*>(&OwnGetProcAddress)},
};

} // namespace

std::span<const InterposedFunction> LoaderCalls()
{
    return loaderCalls;
}

} // namespace korvane::libcall
