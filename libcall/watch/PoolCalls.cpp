// The thread pool's functions: its timers, work and waits, the timer queues and registered waits built
// on it, and work handed to it once. Every callback of the library's comes through a trampoline of the
// session's and asks the session's gate first; what the library closes is stopped at once and closed
// for good before the unload, when no callback of its can be running any more.

#include "libcall/watch/ActiveRegistrations.h"
#include "libcall/watch/Interposed.h"

#include <array>
#include <string>
#include <utility>

namespace korvane::libcall
{
namespace
{

// The record whose callback this thread is running, if any: a library that ends its object from inside
// the object's own callback must not be made to wait for that callback.
thread_local const CallbackRecord* runningRecord = nullptr;

// Runs the library's callback of `record` if the gate lets it and the library has not ended the object.
template <typename Call> void ThroughGate(const CallbackRecord& record, Call call)
{
    const GateEntry entry(*record.gate);
    if (!entry || record.ended)
        return;
    const CallbackRecord* const outer = std::exchange(runningRecord, &record);
    call();
    runningRecord = outer;
}

// Pool objects made while the library is being unloaded would come due after it is gone: refused, and
// said (`what`: "a thread-pool timer (CreateThreadpoolTimer)").
std::shared_ptr<Registrations> WatchingForNew(LeftoverKind kind, const wchar_t* what)
{
    auto registrations = ActiveRegistrations();
    if (registrations && registrations->Phase() == LibraryPhase::Unload)
    {
        registrations->Saw(kind, [what] {
            return std::wstring(what) + L" made by its DllMain at the unload, which Korvane refused (it would "
                                        L"have come due once the library was gone)";
        });
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    return registrations;
}

bool Refused(const std::shared_ptr<Registrations>& registrations)
{
    return !registrations && ActiveRegistrations() != nullptr;
}

void* OwnerOf(PTP_CALLBACK_ENVIRON environment) noexcept
{
    return environment != nullptr ? static_cast<void*>(environment->CleanupGroup) : nullptr;
}

VOID CALLBACK TimerTrampoline(PTP_CALLBACK_INSTANCE instance, PVOID context, PTP_TIMER timer)
{
    const auto& record = *static_cast<const CallbackRecord*>(context);
    ThroughGate(record,
                [&] { reinterpret_cast<PTP_TIMER_CALLBACK>(record.callback)(instance, record.context, timer); });
}

VOID CALLBACK WorkTrampoline(PTP_CALLBACK_INSTANCE instance, PVOID context, PTP_WORK work)
{
    const auto& record = *static_cast<const CallbackRecord*>(context);
    ThroughGate(record, [&] { reinterpret_cast<PTP_WORK_CALLBACK>(record.callback)(instance, record.context, work); });
}

VOID CALLBACK WaitTrampoline(PTP_CALLBACK_INSTANCE instance, PVOID context, PTP_WAIT wait, TP_WAIT_RESULT result)
{
    const auto& record = *static_cast<const CallbackRecord*>(context);
    ThroughGate(record,
                [&] { reinterpret_cast<PTP_WAIT_CALLBACK>(record.callback)(instance, record.context, wait, result); });
}

// Makes a pool object whose callback is `Trampoline`, with a record for the library's.
template <typename Object, typename Callback, typename Create>
Object Made(LeftoverKind kind, const wchar_t* what, Callback callback, PVOID context, PTP_CALLBACK_ENVIRON environment,
            Create create, void* trampoline)
{
    const auto registrations = WatchingForNew(kind, what);
    if (!registrations)
        return Refused(registrations) ? nullptr : create(callback, context, environment);
    CallbackRecord* const record = registrations->NewRecord(reinterpret_cast<void*>(callback), context);
    record->owner = OwnerOf(environment);
    const Object object = create(reinterpret_cast<Callback>(trampoline), record, environment);
    if (object != nullptr)
    {
        record->object = object;
        registrations->Add(kind, Address(object), Address(record), CodeAddress(callback));
    }
    return object;
}

PTP_TIMER WINAPI OwnCreateThreadpoolTimer(PTP_TIMER_CALLBACK callback, PVOID context, PTP_CALLBACK_ENVIRON environment)
{
    return Made<PTP_TIMER>(LeftoverKind::PoolTimer, L"a thread-pool timer (CreateThreadpoolTimer)", callback, context,
                           environment, &CreateThreadpoolTimer, reinterpret_cast<void*>(&TimerTrampoline));
}

PTP_WORK WINAPI OwnCreateThreadpoolWork(PTP_WORK_CALLBACK callback, PVOID context, PTP_CALLBACK_ENVIRON environment)
{
    return Made<PTP_WORK>(LeftoverKind::PoolWork, L"thread-pool work (CreateThreadpoolWork)", callback, context,
                          environment, &CreateThreadpoolWork, reinterpret_cast<void*>(&WorkTrampoline));
}

PTP_WAIT WINAPI OwnCreateThreadpoolWait(PTP_WAIT_CALLBACK callback, PVOID context, PTP_CALLBACK_ENVIRON environment)
{
    return Made<PTP_WAIT>(LeftoverKind::PoolWait, L"a thread-pool wait (CreateThreadpoolWait)", callback, context,
                          environment, &CreateThreadpoolWait, reinterpret_cast<void*>(&WaitTrampoline));
}

// The library closes a pool object: it stops coming due at once and no callback of it reaches the
// library any more; the session closes it for good before the unload, once it has waited for its
// callbacks (which the library's close need not do).
template <typename Object, typename Stop, typename Close>
void Closed(LeftoverKind kind, Object object, Stop stop, Close close)
{
    const auto registrations = ActiveRegistrations();
    CallbackRecord* const record = registrations ? registrations->RecordOf(kind, object) : nullptr;
    if (record == nullptr)
    {
        close(object);
        return;
    }
    if (registrations->End(kind, Address(object), 0, true).before == Registrations::Fate::Open)
    {
        record->ended = true;
        stop(object);
    }
}

VOID WINAPI OwnCloseThreadpoolTimer(PTP_TIMER timer)
{
    Closed(
        LeftoverKind::PoolTimer, timer, [](PTP_TIMER t) { SetThreadpoolTimer(t, nullptr, 0, 0); },
        &CloseThreadpoolTimer);
}

VOID WINAPI OwnCloseThreadpoolWork(PTP_WORK work)
{
    Closed(
        LeftoverKind::PoolWork, work, [](PTP_WORK) {}, &CloseThreadpoolWork);
}

VOID WINAPI OwnCloseThreadpoolWait(PTP_WAIT wait)
{
    Closed(
        LeftoverKind::PoolWait, wait, [](PTP_WAIT w) { SetThreadpoolWait(w, nullptr, nullptr); }, &CloseThreadpoolWait);
}

// Closes every member of a cleanup group and waits for their callbacks: those of the library's that
// belong to it are ended by the library.
VOID WINAPI OwnCloseThreadpoolCleanupGroupMembers(PTP_CLEANUP_GROUP group, BOOL cancelPending, PVOID context)
{
    CloseThreadpoolCleanupGroupMembers(group, cancelPending, context);
    if (const auto registrations = ActiveRegistrations())
        registrations->EndMembersOf(group, true);
}

// Work handed to the pool once: its record is its own and goes when it has run.
struct OneShot
{
    SharedGate gate;
    void* callback;
    void* context;
};

template <typename Call> void RunOnce(PVOID context, Call call)
{
    const std::unique_ptr<OneShot> once(static_cast<OneShot*>(context));
    {
        const GateEntry entry(*once->gate);
        if (entry)
            call(*once);
    }
    once->gate->Dequeue();
}

VOID CALLBACK SimpleTrampoline(PTP_CALLBACK_INSTANCE instance, PVOID context)
{
    RunOnce(context,
            [&](const OneShot& once) { reinterpret_cast<PTP_SIMPLE_CALLBACK>(once.callback)(instance, once.context); });
}

DWORD WINAPI WorkItemTrampoline(PVOID context)
{
    DWORD result = 0;
    RunOnce(context, [&](const OneShot& once) {
        result = reinterpret_cast<LPTHREAD_START_ROUTINE>(once.callback)(once.context);
    });
    return result;
}

template <typename Submit> BOOL SubmittedOnce(void* callback, void* context, void* trampoline, Submit submit)
{
    const auto registrations = ActiveRegistrations();
    if (!registrations)
        return submit(callback, context);
    auto once = std::make_unique<OneShot>(OneShot{registrations->Gate(), callback, context});
    once->gate->Queue();
    if (!submit(trampoline, once.get()))
    {
        once->gate->Dequeue();
        return FALSE;
    }
    (void)once.release(); // the pool's now; the trampoline frees it
    return TRUE;
}

BOOL WINAPI OwnTrySubmitThreadpoolCallback(PTP_SIMPLE_CALLBACK callback, PVOID context,
                                           PTP_CALLBACK_ENVIRON environment)
{
    return SubmittedOnce(reinterpret_cast<void*>(callback), context, reinterpret_cast<void*>(&SimpleTrampoline),
                         [&](void* function, void* argument) {
                             return TrySubmitThreadpoolCallback(reinterpret_cast<PTP_SIMPLE_CALLBACK>(function),
                                                                argument, environment);
                         });
}

BOOL WINAPI OwnQueueUserWorkItem(LPTHREAD_START_ROUTINE callback, PVOID context, ULONG flags)
{
    return SubmittedOnce(reinterpret_cast<void*>(callback), context, reinterpret_cast<void*>(&WorkItemTrampoline),
                         [&](void* function, void* argument) {
                             return QueueUserWorkItem(reinterpret_cast<LPTHREAD_START_ROUTINE>(function), argument,
                                                      flags);
                         });
}

// Timer-queue timers and registered waits call back with (context, timed out).
VOID CALLBACK TimerOrWaitTrampoline(PVOID context, BOOLEAN timedOut)
{
    const auto& record = *static_cast<const CallbackRecord*>(context);
    ThroughGate(record, [&] { reinterpret_cast<WAITORTIMERCALLBACK>(record.callback)(record.context, timedOut); });
}

BOOL WINAPI OwnCreateTimerQueueTimer(PHANDLE timer, HANDLE queue, WAITORTIMERCALLBACK callback, PVOID context,
                                     DWORD dueTime, DWORD period, ULONG flags)
{
    const auto registrations = WatchingForNew(LeftoverKind::QueueTimer, L"a timer-queue timer (CreateTimerQueueTimer)");
    if (!registrations)
        return Refused(registrations) ? FALSE
                                      : CreateTimerQueueTimer(timer, queue, callback, context, dueTime, period, flags);
    CallbackRecord* const record = registrations->NewRecord(reinterpret_cast<void*>(callback), context);
    record->owner = queue;
    if (!CreateTimerQueueTimer(timer, queue, &TimerOrWaitTrampoline, record, dueTime, period, flags))
        return FALSE;
    record->object = *timer;
    registrations->Add(LeftoverKind::QueueTimer, Address(*timer), Address(record), CodeAddress(callback));
    return TRUE;
}

// A timer or wait the library ends. Asked to wait for its callbacks (INVALID_HANDLE_VALUE), or to set an
// event when they are done, it is ended at once and for good, waiting for them. Asked not to wait, or
// asked from inside a callback, it stops at once and no callback of it reaches the library any more;
// the session ends it for good before the unload and then sets the event, if there is one.
template <typename Stop, typename EndForGood>
BOOL EndedTimerOrWait(LeftoverKind kind, HANDLE object, HANDLE completion, Stop stop, EndForGood endForGood)
{
    const auto registrations = ActiveRegistrations();
    CallbackRecord* const record = registrations ? registrations->RecordOf(kind, object) : nullptr;
    if (record == nullptr)
        return endForGood(completion);
    if (completion != nullptr && runningRecord == nullptr)
    {
        if (registrations->End(kind, Address(object)).before != Registrations::Fate::Open)
            return TRUE;
        record->ended = true;
        const BOOL ended = endForGood(INVALID_HANDLE_VALUE);
        record->settled = true;
        if (completion != INVALID_HANDLE_VALUE)
            SetEvent(completion);
        return ended;
    }
    if (registrations->End(kind, Address(object), 0, true).before == Registrations::Fate::Open)
    {
        record->ended = true;
        record->completion = completion != INVALID_HANDLE_VALUE ? completion : nullptr;
        stop();
    }
    return TRUE;
}

// Far enough ahead never to come due before the session ends the timer.
constexpr DWORD Never = 0xFFFFFFFE;

BOOL WINAPI OwnDeleteTimerQueueTimer(HANDLE queue, HANDLE timer, HANDLE completion)
{
    return EndedTimerOrWait(
        LeftoverKind::QueueTimer, timer, completion, [&] { ChangeTimerQueueTimer(queue, timer, Never, 0); },
        [&](HANDLE event) { return DeleteTimerQueueTimer(queue, timer, event); });
}

HANDLE WINAPI OwnCreateTimerQueue()
{
    const HANDLE queue = CreateTimerQueue();
    if (const auto registrations = ActiveRegistrations(); registrations && queue != nullptr)
        registrations->Add(LeftoverKind::TimerQueue, Address(queue));
    return queue;
}

// Deleting a queue deletes its timers: the library's in it are ended with it. It waits for their
// callbacks first, unless it is asked from inside one of them.
BOOL WINAPI OwnDeleteTimerQueueEx(HANDLE queue, HANDLE completion)
{
    const auto registrations = ActiveRegistrations();
    if (!registrations)
        return DeleteTimerQueueEx(queue, completion);
    const auto ending = registrations->End(LeftoverKind::TimerQueue, Address(queue));
    if (ending.known && ending.before == Registrations::Fate::EndedBySession)
        return TRUE;
    if (runningRecord != nullptr)
    {
        registrations->EndMembersOf(queue, false);
        return DeleteTimerQueueEx(queue, completion);
    }
    const BOOL deleted = DeleteTimerQueueEx(queue, INVALID_HANDLE_VALUE);
    registrations->EndMembersOf(queue, true);
    if (deleted && completion != nullptr && completion != INVALID_HANDLE_VALUE)
        SetEvent(completion);
    return deleted;
}

BOOL WINAPI OwnDeleteTimerQueue(HANDLE queue)
{
    return OwnDeleteTimerQueueEx(queue, nullptr);
}

BOOL WINAPI OwnRegisterWaitForSingleObject(PHANDLE wait, HANDLE object, WAITORTIMERCALLBACK callback, PVOID context,
                                           ULONG milliseconds, ULONG flags)
{
    const auto registrations =
        WatchingForNew(LeftoverKind::RegisteredWait, L"a registered wait (RegisterWaitForSingleObject)");
    if (!registrations)
        return Refused(registrations)
                   ? FALSE
                   : RegisterWaitForSingleObject(wait, object, callback, context, milliseconds, flags);
    CallbackRecord* const record = registrations->NewRecord(reinterpret_cast<void*>(callback), context);
    if (!RegisterWaitForSingleObject(wait, object, &TimerOrWaitTrampoline, record, milliseconds, flags))
        return FALSE;
    record->object = *wait;
    registrations->Add(LeftoverKind::RegisteredWait, Address(*wait), Address(record), CodeAddress(callback));
    return TRUE;
}

HANDLE WINAPI OwnRegisterWaitForSingleObjectEx(HANDLE object, WAITORTIMERCALLBACK callback, PVOID context,
                                               ULONG milliseconds, ULONG flags)
{
    HANDLE wait = nullptr;
    return OwnRegisterWaitForSingleObject(&wait, object, callback, context, milliseconds, flags) ? wait : nullptr;
}

BOOL WINAPI OwnUnregisterWaitEx(HANDLE wait, HANDLE completion)
{
    // A registered wait cannot be stopped without ending it: one the library ends without waiting stays
    // until the session ends it, its callbacks kept from the library.
    return EndedTimerOrWait(
        LeftoverKind::RegisteredWait, wait, completion, [] {},
        [&](HANDLE event) { return UnregisterWaitEx(wait, event); });
}

BOOL WINAPI OwnUnregisterWait(HANDLE wait)
{
    return OwnUnregisterWaitEx(wait, nullptr);
}

// ntdll's timers, on which the timer-queue functions are built, for a library that calls them
// directly: the same as those, with a status for a result.
constexpr LONG StatusSuccess = 0;
constexpr LONG StatusPending = 0x103;
constexpr LONG StatusUnsuccessful = static_cast<LONG>(0xC0000001);

LONG StatusOf(BOOL done) noexcept
{
    if (done)
        return StatusSuccess;
    return GetLastError() == ERROR_IO_PENDING ? StatusPending : StatusUnsuccessful;
}

LONG NTAPI OwnRtlCreateTimer(HANDLE queue, HANDLE* timer, WAITORTIMERCALLBACK callback, PVOID context, DWORD dueTime,
                             DWORD period, ULONG flags)
{
    return StatusOf(OwnCreateTimerQueueTimer(timer, queue, callback, context, dueTime, period, flags));
}

LONG NTAPI OwnRtlDeleteTimer(HANDLE queue, HANDLE timer, HANDLE completion)
{
    return StatusOf(OwnDeleteTimerQueueTimer(queue, timer, completion));
}

LONG NTAPI OwnRtlCreateTimerQueue(HANDLE* queue)
{
    *queue = OwnCreateTimerQueue();
    return *queue != nullptr ? StatusSuccess : StatusUnsuccessful;
}

LONG NTAPI OwnRtlDeleteTimerQueueEx(HANDLE queue, HANDLE completion)
{
    return StatusOf(OwnDeleteTimerQueueEx(queue, completion));
}

const std::array poolCalls{
    InterposedFunction{"CloseThreadpoolCleanupGroupMembers", Own(&OwnCloseThreadpoolCleanupGroupMembers)},
    InterposedFunction{"CloseThreadpoolTimer", Own(&OwnCloseThreadpoolTimer)},
    InterposedFunction{"CloseThreadpoolWait", Own(&OwnCloseThreadpoolWait)},
    InterposedFunction{"CloseThreadpoolWork", Own(&OwnCloseThreadpoolWork)},
    InterposedFunction{"CreateThreadpoolTimer", Own(&OwnCreateThreadpoolTimer)},
    InterposedFunction{"CreateThreadpoolWait", Own(&OwnCreateThreadpoolWait)},
    InterposedFunction{"CreateThreadpoolWork", Own(&OwnCreateThreadpoolWork)},
    InterposedFunction{"CreateTimerQueue", Own(&OwnCreateTimerQueue)},
    InterposedFunction{"CreateTimerQueueTimer", Own(&OwnCreateTimerQueueTimer)},
    InterposedFunction{"DeleteTimerQueue", Own(&OwnDeleteTimerQueue)},
    InterposedFunction{"DeleteTimerQueueEx", Own(&OwnDeleteTimerQueueEx)},
    InterposedFunction{"DeleteTimerQueueTimer", Own(&OwnDeleteTimerQueueTimer)},
    InterposedFunction{"QueueUserWorkItem", Own(&OwnQueueUserWorkItem)},
    InterposedFunction{"RegisterWaitForSingleObject", Own(&OwnRegisterWaitForSingleObject)},
    InterposedFunction{"RegisterWaitForSingleObjectEx", Own(&OwnRegisterWaitForSingleObjectEx)},
    InterposedFunction{"RtlCreateTimer", Own(&OwnRtlCreateTimer)},
    InterposedFunction{"RtlCreateTimerQueue", Own(&OwnRtlCreateTimerQueue)},
    InterposedFunction{"RtlDeleteTimer", Own(&OwnRtlDeleteTimer)},
    InterposedFunction{"RtlDeleteTimerQueueEx", Own(&OwnRtlDeleteTimerQueueEx)},
    InterposedFunction{"TrySubmitThreadpoolCallback", Own(&OwnTrySubmitThreadpoolCallback)},
    InterposedFunction{"UnregisterWait", Own(&OwnUnregisterWait)},
    InterposedFunction{"UnregisterWaitEx", Own(&OwnUnregisterWaitEx)},
};

} // namespace

std::span<const InterposedFunction> PoolCalls()
{
    return poolCalls;
}

} // namespace korvane::libcall
