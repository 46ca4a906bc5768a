/*
 * Sets two waitable timers with a completion routine and ends both before it returns, the two ways a
 * library may: one cancelled, the other's handle closed. Nothing is left; answers a copy of its input.
 */
#include <korvane_plugin.h>

/* C as much as C++: NULL is what C has. */
/* NOLINTBEGIN(modernize-use-nullptr) */

static VOID CALLBACK Due(LPVOID argument, DWORD low, DWORD high)
{
    (void)argument;
    (void)low;
    (void)high;
}

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    LARGE_INTEGER due;
    due.QuadPart = -20 * 10000LL; /* relative, in 100 ns */
    const HANDLE cancelled = CreateWaitableTimerW(NULL, FALSE, NULL);
    const HANDLE closed = CreateWaitableTimerW(NULL, FALSE, NULL);
    if (cancelled != NULL && SetWaitableTimer(cancelled, &due, 20, Due, NULL, FALSE))
        CancelWaitableTimer(cancelled);
    if (closed != NULL)
        SetWaitableTimer(closed, &due, 20, Due, NULL, FALSE);
    if (cancelled != NULL)
        CloseHandle(cancelled);
    if (closed != NULL)
        CloseHandle(closed);
    return KorvaneMakeAnswer(text, wcslen(text));
}

/* NOLINTEND(modernize-use-nullptr) */
