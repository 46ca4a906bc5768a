/*
 * Looks one code unit beyond the input's closing NUL, then answers a copy of its input.
 */
#include <korvane_plugin.h>

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    const size_t length = wcslen(text);
    const volatile wchar_t* units = text;
    const wchar_t beyond = units[length + 1];
    (void)beyond;
    return KorvaneMakeAnswer(text, length);
}
