#include "libcall/TextFunctionLookup.h"

#include "runtime/win32/TextEncoding.h"

namespace korvane::libcall
{

TextFunction FindTextFunction(HMODULE library)
{
    const FARPROC found = GetProcAddress(library, runtime::ToAnsi(ExportName).c_str());
    return reinterpret_cast<TextFunction>(reinterpret_cast<void*>(found));
}

} // namespace korvane::libcall
