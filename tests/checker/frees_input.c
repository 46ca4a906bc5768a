/*
 * Hands its input to KorvaneFree, as if the program's text were its to release, and answers a copy
 * of it. The host refuses the release: the input is no block of its memory manager.
 */
#include <korvane_plugin.h>

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    KorvaneFreeFunction release = KorvaneHostFree();
    if (release != NULL)
        release((void*)text);
    return KorvaneMakeAnswer(text, wcslen(text));
}
