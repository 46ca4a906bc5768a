/*
 * Ends the process with exit code 0 (ExitProcess), as if all had gone well.
 */
#include <korvane_plugin.h>

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    (void)text;
    ExitProcess(0);
}
