/*
 * Uses the program's input as scratch space: writes its first code unit, after copying it.
 */
#include <korvane_plugin.h>

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    const size_t length = wcslen(text);
    wchar_t* answer = KorvaneMakeAnswer(text, length);
    if (length != 0)
        ((wchar_t*)text)[0] = L'!';
    return answer;
}
