/*
 * Calls the C run time's abort().
 */
#include <korvane_plugin.h>

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    (void)text;
    abort();
}
