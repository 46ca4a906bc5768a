/*
 * Takes a block from the host at its load and releases it at its first call: a block it did not take
 * in that call. The host lets the release pass (the block is live), but a block from before the call
 * may be the program's.
 */
#include <korvane_plugin.h>

static void* takenAtLoad = NULL;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH)
    {
        KorvaneAllocFunction take = KorvaneHostAlloc();
        if (take != NULL)
            takenAtLoad = take(16);
    }
    return TRUE;
}

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    KorvaneFreeFunction release = KorvaneHostFree();
    if (release != NULL && takenAtLoad != NULL)
    {
        release(takenAtLoad);
        takenAtLoad = NULL;
    }
    return KorvaneMakeAnswer(text, wcslen(text));
}
