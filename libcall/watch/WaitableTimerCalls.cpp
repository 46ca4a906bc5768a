// Waitable timers with a completion routine (SetWaitableTimer(Ex)): each time such a timer comes due, the
// system queues the routine to the thread that set it, to run at that thread's next alertable wait,
// which may come long after the library is gone, and again each period. The routine reaches the
// library only through the gate; a timer the library leaves set is cancelled before its code goes.
// The library ends one itself with CancelWaitableTimer or by closing the timer's handle.

#include "libcall/watch/ActiveRegistrations.h"
#include "libcall/watch/Interposed.h"

#include <array>

#include <windows.h>

namespace korvane::libcall
{
namespace
{

VOID CALLBACK CompletionTrampoline(LPVOID context, DWORD low, DWORD high)
{
    const auto& record = *static_cast<const CallbackRecord*>(context);
    const GateEntry entry(*record.gate);
    if (entry && !record.ended)
        reinterpret_cast<PTIMERAPCROUTINE>(record.callback)(record.context, low, high);
}

// Sets `timer` with `set`, which is handed the routine and its argument: the trampoline and the record
// when the library gave a routine of its own and a session watches.
template <typename Setter> BOOL SetThroughGate(HANDLE timer, PTIMERAPCROUTINE routine, LPVOID argument, Setter set)
{
    const auto registrations = ActiveRegistrations();
    if (!registrations || routine == nullptr)
        return set(routine, argument);
    CallbackRecord* const record = registrations->NewRecord(reinterpret_cast<void*>(routine), argument);
    record->object = timer;
    if (!set(&CompletionTrampoline, record))
        return FALSE;
    // Set again, a timer has only its newest routine.
    registrations->End(LeftoverKind::WaitableTimer, Address(timer));
    registrations->Add(LeftoverKind::WaitableTimer, Address(timer), Address(record), CodeAddress(routine));
    return TRUE;
}

BOOL WINAPI OwnSetWaitableTimer(HANDLE timer, const LARGE_INTEGER* due, LONG period, PTIMERAPCROUTINE routine,
                                LPVOID argument, BOOL resume)
{
    return SetThroughGate(timer, routine, argument, [&](PTIMERAPCROUTINE called, LPVOID with) {
        return SetWaitableTimer(timer, due, period, called, with, resume);
    });
}

BOOL WINAPI OwnSetWaitableTimerEx(HANDLE timer, const LARGE_INTEGER* due, LONG period, PTIMERAPCROUTINE routine,
                                  LPVOID argument, PREASON_CONTEXT wakeContext, ULONG tolerableDelay)
{
    return SetThroughGate(timer, routine, argument, [&](PTIMERAPCROUTINE called, LPVOID with) {
        return SetWaitableTimerEx(timer, due, period, called, with, wakeContext, tolerableDelay);
    });
}

void Ended(HANDLE timer)
{
    if (const auto registrations = ActiveRegistrations())
        registrations->End(LeftoverKind::WaitableTimer, Address(timer));
}

BOOL WINAPI OwnCancelWaitableTimer(HANDLE timer)
{
    const BOOL cancelled = CancelWaitableTimer(timer);
    if (cancelled)
        Ended(timer);
    return cancelled;
}

// The last handle of a timer closed ends the timer; the session knows of no other handle of it.
BOOL WINAPI OwnCloseHandle(HANDLE handle)
{
    Ended(handle);
    return CloseHandle(handle);
}

const std::array waitableTimerCalls{
    InterposedFunction{"CancelWaitableTimer", Own(&OwnCancelWaitableTimer)},
    InterposedFunction{"CloseHandle", Own(&OwnCloseHandle)},
    InterposedFunction{"SetWaitableTimer", Own(&OwnSetWaitableTimer)},
    InterposedFunction{"SetWaitableTimerEx", Own(&OwnSetWaitableTimerEx)},
};

} // namespace

std::span<const InterposedFunction> WaitableTimerCalls()
{
    return waitableTimerCalls;
}

} // namespace korvane::libcall
