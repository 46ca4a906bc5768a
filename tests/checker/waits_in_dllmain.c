/*
 * Starts a thread in DllMain at DLL_PROCESS_ATTACH and waits for it there: the thread cannot start
 * while DllMain holds the loader's lock, so the wait ends only by its time-out. The thread runs the
 * system's ExitThread, nothing of the library's. Answers a copy of its input.
 */
#include <korvane_plugin.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH)
    {
        const HANDLE thread = CreateThread(NULL, 0, (LPTHREAD_START_ROUTINE)(void*)ExitThread, NULL, 0, NULL);
        if (thread != NULL)
        {
            WaitForSingleObject(thread, 50);
            CloseHandle(thread);
        }
    }
    return TRUE;
}

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    return KorvaneMakeAnswer(text, wcslen(text));
}
