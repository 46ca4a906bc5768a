/*
 * A library whose DllMain never returns from DLL_PROCESS_ATTACH: it starts a thread and waits for it,
 * but a new thread must first pass through every DllMain under the loader's lock, which the waiting
 * DllMain holds. Every load of it hangs.
 */
#include <korvane_plugin.h>

static DWORD WINAPI Nothing(LPVOID parameter)
{
    (void)parameter;
    return 0;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH)
    {
        HANDLE thread = CreateThread(NULL, 0, Nothing, NULL, 0, NULL);
        if (thread != NULL)
            WaitForSingleObject(thread, INFINITE);
    }
    return TRUE;
}

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    return KorvaneMakeAnswer(text, wcslen(text));
}
