/*
 * Ends the process outright with a code of its own (TerminateProcess, 7).
 */
#include <korvane_plugin.h>

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    (void)text;
    TerminateProcess(GetCurrentProcess(), 7);
    return NULL;
}
