/*
 * __fastfail(FAST_FAIL_FATAL_APP_EXIT): the process ends at once and no handler runs.
 */
#include <korvane_plugin.h>

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    (void)text;
    __asm__ volatile("int $0x29" : : "c"(7));
    return NULL;
}
