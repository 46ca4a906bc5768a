/*
 * Loads a system DLL in DllMain at DLL_PROCESS_ATTACH, under the loader's lock, and frees it at
 * DLL_PROCESS_DETACH. Answers a copy of its input.
 */
#include <korvane_plugin.h>

static HMODULE helper;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH)
        helper = LoadLibraryW(L"icmp.dll");
    else if (reason == DLL_PROCESS_DETACH && helper != NULL)
        FreeLibrary(helper);
    return TRUE;
}

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    return KorvaneMakeAnswer(text, wcslen(text));
}
