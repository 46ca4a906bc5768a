/*
 * Takes memset from the Microsoft C++ run time (vcruntime140.dll, through the import library the
 * test makes) instead of msvcrt.dll. Answers a copy of its input.
 */
#include <korvane_plugin.h>

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    const size_t length = wcslen(text);
    wchar_t* answer = KorvaneAllocAnswer(length);
    if (answer != NULL)
    {
        memset(answer, 0, length * sizeof(wchar_t));
        memcpy(answer, text, length * sizeof(wchar_t));
    }
    return answer;
}
