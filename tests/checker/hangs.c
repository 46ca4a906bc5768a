/*
 * Loops for ever on one input ("Edit1"); the others it answers with a copy.
 */
#include <korvane_plugin.h>

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    if (wcscmp(text, L"Edit1") == 0)
        for (volatile unsigned spin = 0;; spin = spin + 1)
            ;
    return KorvaneMakeAnswer(text, wcslen(text));
}
