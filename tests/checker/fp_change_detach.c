/*
 * Unmasks the floating-point exceptions in its DllMain at the unload and leaves them so. Answers a
 * copy of its input.
 */
#include <korvane_plugin.h>

#include "tests/fixtures/unmask_floating_point.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_DETACH)
        UnmaskFloatingPointExceptions();
    return TRUE;
}

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    return KorvaneMakeAnswer(text, wcslen(text));
}
