/*
 * Sets a hook on the thread's messages the old way (SetWindowsHook) and removes it the old way
 * (UnhookWindowsHook, by its kind and procedure) before it returns. Nothing is left; answers a copy of
 * its input.
 */
#include <korvane_plugin.h>

/* C as much as C++: NULL is what C has. */
/* NOLINTBEGIN(modernize-use-nullptr) */

static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam)
{
    return CallNextHookEx(NULL, code, wParam, lParam);
}

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    if (SetWindowsHookW(WH_GETMESSAGE, Hook) != NULL)
        UnhookWindowsHook(WH_GETMESSAGE, Hook);
    return KorvaneMakeAnswer(text, wcslen(text));
}

/* NOLINTEND(modernize-use-nullptr) */
