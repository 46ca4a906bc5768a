/*
 * Takes 512 bytes from the process heap at every call and never gives them back: the least a leak
 * series must see. Answers a copy of its input.
 */
#include <korvane_plugin.h>

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    char* const kept = (char*)HeapAlloc(GetProcessHeap(), 0, 512);
    if (kept != NULL)
        memset(kept, 0x5A, 512);
    return KorvaneMakeAnswer(text, wcslen(text));
}
