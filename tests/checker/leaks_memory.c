/*
 * Takes 64 KiB from the process heap at every load, uses it and never gives it back. Answers a copy
 * of its input.
 */
#include <korvane_plugin.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH)
    {
        const size_t size = (size_t)64 * 1024;
        void* const memory = HeapAlloc(GetProcessHeap(), 0, size);
        if (memory != NULL)
            memset(memory, 0x5A, size);
    }
    return TRUE;
}

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    return KorvaneMakeAnswer(text, wcslen(text));
}
