/*
 * Changes the calling thread's error mode (SetThreadErrorMode) and leaves it so: system error boxes
 * for missing files now show, or no longer show, on the caller's thread. Answers a copy of its input.
 */
#include <korvane_plugin.h>

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    SetThreadErrorMode(GetThreadErrorMode() ^ SEM_NOOPENFILEERRORBOX, NULL);
    return KorvaneMakeAnswer(text, wcslen(text));
}
