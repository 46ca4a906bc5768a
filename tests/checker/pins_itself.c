/*
 * Keeps itself loaded for the rest of the process (GetModuleHandleExW with
 * GET_MODULE_HANDLE_EX_FLAG_PIN): no FreeLibrary can unload it any more. Answers a copy of its input.
 */
#include <korvane_plugin.h>

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    HMODULE self = NULL;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       (LPCWSTR)(void*)&GetMyText, &self);
    return KorvaneMakeAnswer(text, wcslen(text));
}
