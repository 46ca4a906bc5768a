/*
 * Starts a thread that outlives the call and the library: it wakes up now and then for ever, and
 * once the library is unloaded its next wake-up runs code that is gone. Answers a copy of its input.
 */
#include <korvane_plugin.h>

static DWORD WINAPI Ticker(void* parameter)
{
    (void)parameter;
    for (;;)
        Sleep(20);
    return 0; /* never reached */
}

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    const HANDLE thread = CreateThread(NULL, 0, Ticker, NULL, 0, NULL);
    if (thread != NULL)
        CloseHandle(thread);
    return KorvaneMakeAnswer(text, wcslen(text));
}
