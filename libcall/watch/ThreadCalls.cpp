// What a library can leave on a thread or in the process without a window: callbacks queued to a
// thread, fiber and thread local storage, a console and its Ctrl handlers, COM on the caller's thread,
// folders added to the library search.

#include "libcall/watch/ActiveRegistrations.h"
#include "libcall/watch/Interposed.h"

#include <array>
#include <atomic>
#include <memory>

#include <objbase.h>
#include <ole2.h>

namespace korvane::libcall
{
namespace
{

// ntdll's way of queueing a call, which QueueUserAPC is built on: a routine of three arguments. The
// program does not import it: the system's is kept as the library's import or look-up found it.
using NtApcRoutine = VOID(NTAPI*)(ULONG_PTR, ULONG_PTR, ULONG_PTR);
using QueueApcThreadFunction = LONG(NTAPI*)(HANDLE, NtApcRoutine, ULONG_PTR, ULONG_PTR, ULONG_PTR);
std::atomic<void*> systemQueueApcThread{nullptr};

// A callback queued to a thread runs at the thread's next alertable wait, which may come long after
// the library is gone: it reaches the library only through the gate. The record is the callback's own:
// QueueUserAPC's callback of one argument, or ntdll's routine of three.
struct QueuedCall
{
    SharedGate gate;
    std::weak_ptr<Registrations> registrations;
    PAPCFUNC callback = nullptr;
    NtApcRoutine routine = nullptr;
    ULONG_PTR arguments[3] = {};
};

void RunQueuedCall(ULONG_PTR context)
{
    const std::unique_ptr<QueuedCall> call(reinterpret_cast<QueuedCall*>(context));
    if (const auto registrations = call->registrations.lock())
        registrations->Finished(LeftoverKind::QueuedCall, context);
    const GateEntry entry(*call->gate);
    if (!entry)
        return;
    if (call->callback != nullptr)
        call->callback(call->arguments[0]);
    else
        call->routine(call->arguments[0], call->arguments[1], call->arguments[2]);
}

VOID CALLBACK QueuedCallTrampoline(ULONG_PTR context)
{
    RunQueuedCall(context);
}

VOID NTAPI NtQueuedCallTrampoline(ULONG_PTR context, ULONG_PTR, ULONG_PTR)
{
    RunQueuedCall(context);
}

// Writes `call` down and hands its record to `queue`, which queues a trampoline with it and says whether
// it did; `code` is the library's function, for the report.
template <typename Queue>
bool Queued(Registrations& registrations, HANDLE thread, std::uintptr_t code, QueuedCall call, Queue queue)
{
    auto owned = std::make_unique<QueuedCall>(std::move(call));
    const auto record = reinterpret_cast<ULONG_PTR>(owned.get());
    // Written down before it is queued: the thread may run it at once.
    registrations.Add(LeftoverKind::QueuedCall, record, GetThreadId(thread), code);
    if (!queue(record))
    {
        registrations.Finished(LeftoverKind::QueuedCall, record);
        return false;
    }
    (void)owned.release(); // the thread's now; the trampoline frees it
    return true;
}

LONG NTAPI OwnNtQueueApcThread(HANDLE thread, NtApcRoutine routine, ULONG_PTR first, ULONG_PTR second, ULONG_PTR third)
{
    const auto system = reinterpret_cast<QueueApcThreadFunction>(systemQueueApcThread.load());
    const auto registrations = ActiveRegistrations();
    if (!registrations || routine == nullptr)
        return system(thread, routine, first, second, third);
    LONG status = 0;
    Queued(*registrations, thread, CodeAddress(routine),
           QueuedCall{registrations->Gate(), registrations, nullptr, routine, {first, second, third}},
           [&](ULONG_PTR record) { return (status = system(thread, &NtQueuedCallTrampoline, record, 0, 0)) >= 0; });
    return status;
}

DWORD WINAPI OwnQueueUserAPC(PAPCFUNC callback, HANDLE thread, ULONG_PTR context)
{
    const auto registrations = ActiveRegistrations();
    if (!registrations || callback == nullptr)
        return QueueUserAPC(callback, thread, context);
    DWORD queued = 0;
    Queued(*registrations, thread, CodeAddress(callback),
           QueuedCall{registrations->Gate(), registrations, callback, nullptr, {context}},
           [&](ULONG_PTR record) { return (queued = QueueUserAPC(&QueuedCallTrampoline, thread, record)) != 0; });
    return queued;
}

DWORD WINAPI OwnFlsAlloc(PFLS_CALLBACK_FUNCTION callback)
{
    const DWORD slot = FlsAlloc(callback);
    if (const auto registrations = ActiveRegistrations(); registrations && slot != FLS_OUT_OF_INDEXES)
        registrations->Add(LeftoverKind::FlsSlot, slot, 0, CodeAddress(callback));
    return slot;
}

BOOL WINAPI OwnFlsFree(DWORD slot)
{
    if (const auto registrations = ActiveRegistrations())
        registrations->End(LeftoverKind::FlsSlot, slot);
    return FlsFree(slot);
}

// ntdll's own fiber-local slots, which FlsAlloc is built on (the same slots), for a library that asks
// it directly; the program does not import them.
using RtlFlsAllocFunction = LONG(NTAPI*)(PFLS_CALLBACK_FUNCTION, ULONG*);
using RtlFlsFreeFunction = LONG(NTAPI*)(ULONG);
std::atomic<void*> systemRtlFlsAlloc{nullptr};
std::atomic<void*> systemRtlFlsFree{nullptr};

LONG NTAPI OwnRtlFlsAlloc(PFLS_CALLBACK_FUNCTION callback, ULONG* slot)
{
    const LONG status = reinterpret_cast<RtlFlsAllocFunction>(systemRtlFlsAlloc.load())(callback, slot);
    if (const auto registrations = ActiveRegistrations(); registrations && status >= 0 && slot != nullptr)
        registrations->Add(LeftoverKind::FlsSlot, *slot, 0, CodeAddress(callback));
    return status;
}

LONG NTAPI OwnRtlFlsFree(ULONG slot)
{
    if (const auto registrations = ActiveRegistrations())
        registrations->End(LeftoverKind::FlsSlot, slot);
    return reinterpret_cast<RtlFlsFreeFunction>(systemRtlFlsFree.load())(slot);
}

DWORD WINAPI OwnTlsAlloc()
{
    const DWORD slot = TlsAlloc();
    if (const auto registrations = ActiveRegistrations(); registrations && slot != TLS_OUT_OF_INDEXES)
        registrations->Add(LeftoverKind::TlsSlot, slot);
    return slot;
}

BOOL WINAPI OwnTlsFree(DWORD slot)
{
    if (const auto registrations = ActiveRegistrations())
        registrations->End(LeftoverKind::TlsSlot, slot);
    return TlsFree(slot);
}

BOOL WINAPI OwnAllocConsole()
{
    const BOOL made = AllocConsole();
    if (const auto registrations = ActiveRegistrations(); registrations && made)
        registrations->Add(LeftoverKind::Console, 0);
    return made;
}

BOOL WINAPI OwnAttachConsole(DWORD process)
{
    const BOOL attached = AttachConsole(process);
    if (const auto registrations = ActiveRegistrations(); registrations && attached)
        registrations->Add(LeftoverKind::Console, 0, process);
    return attached;
}

BOOL WINAPI OwnFreeConsole()
{
    if (const auto registrations = ActiveRegistrations())
        registrations->End(LeftoverKind::Console, 0);
    return FreeConsole();
}

BOOL WINAPI OwnSetConsoleCtrlHandler(PHANDLER_ROUTINE handler, BOOL add)
{
    const BOOL done = SetConsoleCtrlHandler(handler, add);
    if (const auto registrations = ActiveRegistrations(); registrations && done && handler != nullptr)
    {
        if (add)
            registrations->Add(LeftoverKind::CtrlHandler, CodeAddress(handler), 0, CodeAddress(handler));
        else
            registrations->End(LeftoverKind::CtrlHandler, CodeAddress(handler));
    }
    return done;
}

// Some systems (Wine) take the thread's UI language without showing it afterwards: what the library
// set is written down here rather than read back.
LANGID WINAPI OwnSetThreadUILanguage(LANGID language)
{
    const LANGID before = GetThreadUILanguage();
    const LANGID set = SetThreadUILanguage(language);
    if (const auto registrations = ActiveRegistrations();
        registrations && set != 0 && GetCurrentThreadId() == registrations->SessionThread())
        registrations->SettingChanged(LeftoverKind::UiLanguage, before, language);
    return set;
}

// The caller's thread's priority and affinity, which the session does not read at every press (a call
// into the kernel each): the library's changes of them are written down as it makes them.
bool IsSessionThread(const Registrations& registrations, HANDLE thread)
{
    return thread == GetCurrentThread() ? GetCurrentThreadId() == registrations.SessionThread()
                                        : GetThreadId(thread) == registrations.SessionThread();
}

BOOL WINAPI OwnSetThreadPriority(HANDLE thread, int priority)
{
    const auto registrations = ActiveRegistrations();
    if (!registrations || !IsSessionThread(*registrations, thread))
        return SetThreadPriority(thread, priority);
    const int before = GetThreadPriority(thread);
    const BOOL set = SetThreadPriority(thread, priority);
    if (set)
        registrations->SettingChanged(LeftoverKind::ThreadPriority, static_cast<std::uintptr_t>(before),
                                      static_cast<std::uintptr_t>(priority));
    return set;
}

DWORD_PTR WINAPI OwnSetThreadAffinityMask(HANDLE thread, DWORD_PTR mask)
{
    const DWORD_PTR before = SetThreadAffinityMask(thread, mask);
    if (const auto registrations = ActiveRegistrations();
        registrations && before != 0 && IsSessionThread(*registrations, thread))
        registrations->SettingChanged(LeftoverKind::ThreadAffinity, before, mask);
    return before;
}

BOOL WINAPI OwnSetThreadGroupAffinity(HANDLE thread, const GROUP_AFFINITY* affinity, PGROUP_AFFINITY previous)
{
    const auto registrations = ActiveRegistrations();
    if (!registrations || affinity == nullptr || !IsSessionThread(*registrations, thread))
        return SetThreadGroupAffinity(thread, affinity, previous);
    GROUP_AFFINITY before{};
    const BOOL set = SetThreadGroupAffinity(thread, affinity, &before);
    if (!set)
        return FALSE;
    if (previous != nullptr)
        *previous = before;
    registrations->SettingChanged(LeftoverKind::ThreadAffinity, before.Mask, affinity->Mask);
    return TRUE;
}

// ntdll's setter of a thread's information, which SetThreadPriority and SetThreadAffinityMask are built
// on: a change of the session thread's priority or affinity through it is written down as theirs.
constexpr ULONG ThreadBasePriorityClass = 3; // a LONG, as SetThreadPriority takes it
constexpr ULONG ThreadAffinityMaskClass = 4; // a KAFFINITY
using SetInformationThreadFunction = LONG(NTAPI*)(HANDLE, ULONG, PVOID, ULONG);
std::atomic<void*> systemSetInformationThread{nullptr};

LONG NTAPI OwnNtSetInformationThread(HANDLE thread, ULONG what, PVOID information, ULONG length)
{
    const auto system = reinterpret_cast<SetInformationThreadFunction>(systemSetInformationThread.load());
    const auto registrations = ActiveRegistrations();
    if (!registrations || information == nullptr || !IsSessionThread(*registrations, thread))
        return system(thread, what, information, length);
    if (what == ThreadBasePriorityClass && length == sizeof(LONG))
    {
        const int before = GetThreadPriority(thread);
        const LONG status = system(thread, what, information, length);
        if (status >= 0)
            registrations->SettingChanged(LeftoverKind::ThreadPriority, static_cast<std::uintptr_t>(before),
                                          static_cast<std::uintptr_t>(*static_cast<const LONG*>(information)));
        return status;
    }
    if (what == ThreadAffinityMaskClass && length == sizeof(KAFFINITY))
    {
        GROUP_AFFINITY before{};
        GetThreadGroupAffinity(thread, &before);
        const LONG status = system(thread, what, information, length);
        if (status >= 0)
            registrations->SettingChanged(LeftoverKind::ThreadAffinity, before.Mask,
                                          *static_cast<const KAFFINITY*>(information));
        return status;
    }
    return system(thread, what, information, length);
}

// Not imported by the program (older systems lack them, and COM's would load ole32.dll at every
// start): the system's functions are kept as the library's imports found them.
std::atomic<void*> systemAddDllDirectory{nullptr};
std::atomic<void*> systemRemoveDllDirectory{nullptr};
std::atomic<void*> systemCoInitialize{nullptr};
std::atomic<void*> systemCoInitializeEx{nullptr};
std::atomic<void*> systemOleInitialize{nullptr};
std::atomic<void*> systemCoUninitialize{nullptr};
std::atomic<void*> systemOleUninitialize{nullptr};

template <typename Function> Function System(const std::atomic<void*>& kept) noexcept
{
    return reinterpret_cast<Function>(kept.load());
}

DLL_DIRECTORY_COOKIE WINAPI OwnAddDllDirectory(PCWSTR folder)
{
    const DLL_DIRECTORY_COOKIE cookie = System<decltype(&AddDllDirectory)>(systemAddDllDirectory)(folder);
    if (const auto registrations = ActiveRegistrations(); registrations && cookie != nullptr)
        registrations->Add(LeftoverKind::DllDirectory, reinterpret_cast<std::uintptr_t>(cookie));
    return cookie;
}

BOOL WINAPI OwnRemoveDllDirectory(DLL_DIRECTORY_COOKIE cookie)
{
    if (const auto registrations = ActiveRegistrations())
        registrations->End(LeftoverKind::DllDirectory, reinterpret_cast<std::uintptr_t>(cookie));
    return System<decltype(&RemoveDllDirectory)>(systemRemoveDllDirectory)(cookie);
}

// COM on the session's thread, the program's window thread: each initialisation the library does not
// undo leaves the thread in the library's apartment.
HRESULT Initialized(HRESULT result, bool ole)
{
    if (const auto registrations = ActiveRegistrations();
        registrations && SUCCEEDED(result) && GetCurrentThreadId() == registrations->SessionThread())
        registrations->ComInitialized(ole);
    return result;
}

void Uninitialized(bool ole)
{
    if (const auto registrations = ActiveRegistrations();
        registrations && GetCurrentThreadId() == registrations->SessionThread())
        registrations->ComUninitialized(ole);
}

HRESULT WINAPI OwnCoInitialize(LPVOID reserved)
{
    return Initialized(System<decltype(&CoInitialize)>(systemCoInitialize)(reserved), false);
}

HRESULT WINAPI OwnCoInitializeEx(LPVOID reserved, DWORD model)
{
    return Initialized(System<decltype(&CoInitializeEx)>(systemCoInitializeEx)(reserved, model), false);
}

HRESULT WINAPI OwnOleInitialize(LPVOID reserved)
{
    return Initialized(System<decltype(&OleInitialize)>(systemOleInitialize)(reserved), true);
}

// The Windows Runtime's initialisation is COM's on the thread (combase's CoInitializeEx underneath),
// and is undone as COM's is: by CoUninitialize, which combase exports beside it.
std::atomic<void*> systemRoInitialize{nullptr};
std::atomic<void*> systemRoUninitialize{nullptr};

HRESULT WINAPI OwnRoInitialize(int type)
{
    using RoInitializeFunction = HRESULT(WINAPI*)(int);
    return Initialized(System<RoInitializeFunction>(systemRoInitialize)(type), false);
}

void WINAPI OwnRoUninitialize()
{
    Uninitialized(false);
    System<void(WINAPI*)()>(systemRoUninitialize)();
}

void WINAPI OwnCoUninitialize()
{
    Uninitialized(false);
    System<decltype(&CoUninitialize)>(systemCoUninitialize)();
}

void WINAPI OwnOleUninitialize()
{
    Uninitialized(true);
    System<decltype(&OleUninitialize)>(systemOleUninitialize)();
}

const std::array threadCalls{
    InterposedFunction{"AddDllDirectory", Own(&OwnAddDllDirectory), &systemAddDllDirectory},
    InterposedFunction{"AllocConsole", Own(&OwnAllocConsole)},
    InterposedFunction{"AttachConsole", Own(&OwnAttachConsole)},
    InterposedFunction{"CoInitialize", Own(&OwnCoInitialize), &systemCoInitialize},
    InterposedFunction{"CoInitializeEx", Own(&OwnCoInitializeEx), &systemCoInitializeEx},
    InterposedFunction{"CoUninitialize", Own(&OwnCoUninitialize), &systemCoUninitialize},
    InterposedFunction{"FlsAlloc", Own(&OwnFlsAlloc)},
    InterposedFunction{"FlsFree", Own(&OwnFlsFree)},
    InterposedFunction{"FreeConsole", Own(&OwnFreeConsole)},
    InterposedFunction{"OleInitialize", Own(&OwnOleInitialize), &systemOleInitialize},
    InterposedFunction{"OleUninitialize", Own(&OwnOleUninitialize), &systemOleUninitialize},
    InterposedFunction{"NtQueueApcThread", Own(&OwnNtQueueApcThread), &systemQueueApcThread},
    InterposedFunction{"NtSetInformationThread", Own(&OwnNtSetInformationThread), &systemSetInformationThread},
    InterposedFunction{"QueueUserAPC", Own(&OwnQueueUserAPC)},
    InterposedFunction{"RemoveDllDirectory", Own(&OwnRemoveDllDirectory), &systemRemoveDllDirectory},
    InterposedFunction{"SetConsoleCtrlHandler", Own(&OwnSetConsoleCtrlHandler)},
    InterposedFunction{"RoInitialize", Own(&OwnRoInitialize), &systemRoInitialize},
    InterposedFunction{"RtlFlsAlloc", Own(&OwnRtlFlsAlloc), &systemRtlFlsAlloc},
    InterposedFunction{"RtlFlsFree", Own(&OwnRtlFlsFree), &systemRtlFlsFree},
    InterposedFunction{"RoUninitialize", Own(&OwnRoUninitialize), &systemRoUninitialize},
    InterposedFunction{"SetThreadAffinityMask", Own(&OwnSetThreadAffinityMask)},
    InterposedFunction{"SetThreadGroupAffinity", Own(&OwnSetThreadGroupAffinity)},
    InterposedFunction{"SetThreadPriority", Own(&OwnSetThreadPriority)},
    InterposedFunction{"SetThreadUILanguage", Own(&OwnSetThreadUILanguage)},
    InterposedFunction{"TlsAlloc", Own(&OwnTlsAlloc)},
    InterposedFunction{"TlsFree", Own(&OwnTlsFree)},
};

} // namespace

std::span<const InterposedFunction> ThreadCalls()
{
    return threadCalls;
}

// The system function `name` that lies in the same module as `known`, one the library used: the undoing
// of what the library did not undo itself.
template <typename Function> Function Beside(const std::atomic<void*>& known, const char* name)
{
    HMODULE module = nullptr;
    if (known.load() == nullptr ||
        !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(known.load()), &module))
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

void UninitializeCom(bool ole)
{
    if (ole)
    {
        if (const auto uninitialize = Beside<decltype(&OleUninitialize)>(systemOleInitialize, "OleUninitialize"))
            uninitialize();
        return;
    }
    const std::atomic<void*>& initialize = systemCoInitializeEx.load() != nullptr ? systemCoInitializeEx
                                           : systemCoInitialize.load() != nullptr ? systemCoInitialize
                                                                                  : systemRoInitialize;
    if (const auto uninitialize = Beside<decltype(&CoUninitialize)>(initialize, "CoUninitialize"))
        uninitialize();
}

void RemoveAddedDllDirectory(DLL_DIRECTORY_COOKIE cookie)
{
    if (const auto remove = Beside<decltype(&RemoveDllDirectory)>(systemAddDllDirectory, "RemoveDllDirectory"))
        remove(cookie);
}

} // namespace korvane::libcall
