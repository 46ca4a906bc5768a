/*
 * Turns an export's name into a typed function pointer and passes such a pointer, untyped again,
 * to the guard that makes the call.
 */
#include "libcall/TextFunctionCall.h"

#include "runtime/guard/FaultGuard.h"
#include "runtime/win32/TextEncoding.h"

namespace korvane::libcall
{

TextFunction FindTextFunction(HMODULE library)
{
    // The converted name is a temporary that lives until the lookup returns.
    const FARPROC found = GetProcAddress(library, runtime::ToAnsi(ExportName).c_str());
    return reinterpret_cast<TextFunction>(reinterpret_cast<void*>(found));
}

const wchar_t* CallTextFunction(TextFunction function, const wchar_t* input,
                                const runtime::FloatingPointState& programSettings,
                                runtime::FloatingPointState* libraryLeft, runtime::ThreadDpiAwareness* awarenessLeft)
{
    const auto guarded = reinterpret_cast<FARPROC>(reinterpret_cast<void*>(function));
    // The guard's untyped result becomes text again here; nothing is read through it.
    return static_cast<const wchar_t*>(
        runtime::CallGuarded(guarded, input, programSettings, libraryLeft, awarenessLeft));
}

} // namespace korvane::libcall
