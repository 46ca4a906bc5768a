/*
 * Borrows the input's closing NUL for a moment and puts it back: still a write to the program's
 * text. Answers a copy of its input.
 */
#include <korvane_plugin.h>

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    const size_t length = wcslen(text);
    volatile wchar_t* const units = (volatile wchar_t*)text;
    const wchar_t last = units[length];
    units[length] = L'?';
    units[length] = last;
    return KorvaneMakeAnswer(text, length);
}
