/*
 * Hands back the block itself: the answer starts where its size header should be.
 */
#include <korvane_plugin.h>

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    wchar_t* answer = KorvaneMakeAnswer(text, wcslen(text));
    return answer == NULL ? NULL : (wchar_t*)((unsigned char*)answer - KORVANE_ANSWER_HEADER_SIZE);
}
