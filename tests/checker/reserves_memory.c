/*
 * Reserves 64 KiB of address space at every call without committing any of it, and never releases
 * it. Answers a copy of its input.
 */
#include <korvane_plugin.h>

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    VirtualAlloc(NULL, (SIZE_T)64 * 1024, MEM_RESERVE, PAGE_NOACCESS);
    return KorvaneMakeAnswer(text, wcslen(text));
}
