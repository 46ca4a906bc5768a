/*
 * Registers a vectored exception handler and never removes it. Answers a copy of its input.
 */
#include <korvane_plugin.h>

static LONG CALLBACK DeclineEverything(EXCEPTION_POINTERS* pointers)
{
    (void)pointers;
    return EXCEPTION_CONTINUE_SEARCH;
}

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    AddVectoredExceptionHandler(1, DeclineEverything);
    return KorvaneMakeAnswer(text, wcslen(text));
}
