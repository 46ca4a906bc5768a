/*
 * Takes a second block from the host and forgets it: nobody will ever release it. Answers a copy
 * of its input.
 */
#include <korvane_plugin.h>

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    KorvaneHostAlloc()(16);
    return KorvaneMakeAnswer(text, wcslen(text));
}
