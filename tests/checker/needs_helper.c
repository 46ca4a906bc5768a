/*
 * Imports checker_helper.dll, which the test puts only in the current directory: it loads only
 * where that DLL is found, and then answers a copy of its input.
 */
#include <korvane_plugin.h>

/* checker_helper.dll's one export. */
__declspec(dllimport) int CheckerHelperValue(void);

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    return CheckerHelperValue() == 42 ? KorvaneMakeAnswer(text, wcslen(text)) : NULL;
}
