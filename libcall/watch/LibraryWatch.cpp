#include "libcall/watch/LibraryWatch.h"

#include "libcall/watch/ActiveRegistrations.h"
#include "libcall/watch/ExportRoutes.h"
#include "libcall/watch/ImportTable.h"
#include "libcall/watch/Interposed.h"
#include "libcall/watch/Registrations.h"
#include "libcall/watch/SystemModules.h"
#include "runtime/errors/Errors.h"
#include "runtime/guard/FaultGuard.h"
#include "runtime/guard/LateCallGuard.h"
#include "runtime/win32/ModuleName.h"
#include "runtime/win32/SystemFunction.h"

#include <string>

#include <winternl.h>

namespace korvane::libcall
{

// From ThreadCalls.cpp: the system's own undoing of what the library did there.
void UninitializeCom(bool ole);
void RemoveAddedDllDirectory(DLL_DIRECTORY_COOKIE cookie);

namespace
{

// What the loader tells about a module it has mapped or is about to unmap (the two have one layout).
struct LoaderNotice
{
    ULONG flags;
    const UNICODE_STRING* fullName;
    const UNICODE_STRING* baseName;
    void* base;
    ULONG size;
};
constexpr ULONG ModuleLoaded = 1;
constexpr ULONG ModuleUnloaded = 2;
using NoticeFunction = VOID(CALLBACK*)(ULONG reason, const LoaderNotice* notice, void* context);

std::wstring Text(const UNICODE_STRING* text)
{
    return text != nullptr && text->Buffer != nullptr ? std::wstring(text->Buffer, text->Length / sizeof(wchar_t))
                                                      : std::wstring();
}

// How long the session waits for the library's callbacks still running on other threads.
constexpr DWORD CallbackPatience = 5000;

// How long after the unload the library's callbacks may still be running somewhere, at most: the time
// the gate waits, in steps, while it lets sent messages through (a callback may be sending one to the
// program's window).
bool WaitUntilDrained(const CallbackGate& gate)
{
    const ULONGLONG deadline = GetTickCount64() + CallbackPatience;
    while (!gate.Drained())
    {
        if (GetTickCount64() >= deadline)
            return false;
        MsgWaitForMultipleObjectsEx(0, nullptr, 5, QS_SENDMESSAGE, 0);
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
    return true;
}

// Runs the calls queued to this thread, without giving up the processor as a wait would.
void* RunQueuedCalls(const void*)
{
    static const auto testAlert = runtime::SystemFunction<LONG(NTAPI*)()>(L"ntdll.dll", "NtTestAlert");
    if (testAlert != nullptr)
        testAlert();
    else
        SleepEx(0, TRUE);
    return nullptr;
}

// A fault in a callback of the library's that the guard caught around the program's own function:
// it names the library, as one in GetMyText does.
std::exception_ptr NamingLibrary(const std::exception_ptr& escaped, const std::wstring& library)
{
    try
    {
        std::rethrow_exception(escaped);
    }
    catch (const runtime::LibraryFault& fault)
    {
        runtime::FaultRecord record = fault.Record();
        record.library = library;
        return std::make_exception_ptr(runtime::LibraryFault(record));
    }
    catch (const runtime::LibraryCxxException& thrown)
    {
        return std::make_exception_ptr(runtime::LibraryCxxException(library, thrown.Text(), !thrown.Text().empty()));
    }
    catch (...)
    {
        return std::current_exception();
    }
}

} // namespace

// The loader's notices of modules mapped and unmapped while the watch stands.
struct LibraryWatch::Notification
{
    using Register = LONG(NTAPI*)(ULONG, NoticeFunction, void*, void**);
    using Unregister = LONG(NTAPI*)(void*);

    explicit Notification(LibraryWatch& watch)
    {
        static const auto registerNotice =
            runtime::SystemFunction<Register>(L"ntdll.dll", "LdrRegisterDllNotification");
        if (registerNotice == nullptr || registerNotice(0, &OnNotice, &watch, &cookie) < 0)
            cookie = nullptr;
    }
    ~Notification()
    {
        static const auto unregisterNotice =
            runtime::SystemFunction<Unregister>(L"ntdll.dll", "LdrUnregisterDllNotification");
        if (cookie != nullptr && unregisterNotice != nullptr)
            unregisterNotice(cookie);
    }
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    static VOID CALLBACK OnNotice(ULONG reason, const LoaderNotice* notice, void* context)
    {
        auto& watch = *static_cast<LibraryWatch*>(context);
        watch.registrations_->LoaderChanged();
        if (reason == ModuleLoaded)
        {
            runtime::ForgetUnloadedRange(reinterpret_cast<std::uintptr_t>(notice->base), notice->size);
            watch.OnLoaded(notice->base, Text(notice->fullName).c_str());
        }
        else if (reason == ModuleUnloaded &&
                 watch.registrations_->IsLibraryAddress(reinterpret_cast<std::uintptr_t>(notice->base)))
        {
            watch.OnUnloading(notice->base);
            // Watched before the unmap: whatever still calls in once the code is gone is caught.
            runtime::WatchUnloadedLibrary(reinterpret_cast<std::uintptr_t>(notice->base), notice->size,
                                          Text(notice->baseName), watch.thread_);
        }
    }

    void* cookie = nullptr;
};

LibraryWatch::LibraryWatch(bool describe)
    : describe_(describe), thread_(GetCurrentThreadId()),
      registrations_(std::make_shared<Registrations>(thread_, describe)),
      standardHandles_{GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE)}
{
    // An observer is told which step changed a window, so it has the windows read at each.
    if (describe_)
        registrations_->Windows().Take();
    // A library that reads a system module's export table finds the routes to the session's functions.
    RouteSystemExports();
    // Active before the notices start: a module mapped from now on is watched.
    active_ = std::make_unique<ActiveRegistrationsScope>(registrations_);
    notification_ = std::make_unique<Notification>(*this);
}

LibraryWatch::~LibraryWatch()
{
    notification_.reset();
    active_.reset();
}

void LibraryWatch::OnLoaded(void* base, const wchar_t* path)
{
    if (IsSystemPath(path))
    {
        RouteSystemExports(static_cast<HMODULE>(base), path);
        return;
    }
    const auto module = static_cast<HMODULE>(base);
    registrations_->AddModule(module);
    bool reachesWindows = false;
    const char* lastDll = nullptr;
    RedirectImports(module, [&](const char* dllName, const char* name, void* address) -> void* {
        if (dllName != lastDll)
        {
            lastDll = dllName;
            reachesWindows = reachesWindows || CanReachWindows(dllName);
        }
        if (name != nullptr && FindInterposed(name) == nullptr)
            return nullptr;
        if (name != nullptr && IsSystemImport(dllName))
            return InterposeFor(name, address);
        // By ordinal, or through a DLL that is not the system's but hands on the system's function.
        return InterposeAt(name, address);
    });
    // Before its DllMain runs: the windows are still as the session found them.
    if (reachesWindows)
        registrations_->Windows().Take();
}

void LibraryWatch::Loaded(HMODULE library)
{
    library_ = library;
}

void LibraryWatch::EnterPhase(LibraryPhase phase)
{
    registrations_->EnterPhase(phase);
    if (!describe_)
        return;
    if (phase == LibraryPhase::Call)
        afterLoad_ = ThreadWindows::Capture(thread_);
    else if (phase == LibraryPhase::Unload)
        afterCall_ = ThreadWindows::Capture(thread_);
}

std::exception_ptr LibraryWatch::AfterCall()
{
    // Calls it queued that have not run yet run now, while the library is still wholly there; a reply
    // still to come will not reach it. Neither should be left when GetMyText returns.
    bool queuedHere = false;
    registrations_->EndEach({LeftoverKind::QueuedCall, LeftoverKind::PendingReply}, [&](Registrations::Entry& entry) {
        queuedHere = queuedHere || (entry.kind == LeftoverKind::QueuedCall && entry.detail == thread_);
        if (!describe_)
            return;
        if (entry.kind == LeftoverKind::PendingReply)
            registrations_->Describe(entry, L"a reply to a message sent with a callback (SendMessageCallback) at " +
                                                registrations_->Whereabouts(entry.callback) +
                                                L", still to come when GetMyText returned");
        else
            registrations_->Describe(entry,
                                     std::wstring(entry.detail == thread_ ? L"a call queued to the calling thread"
                                                                          : L"a call queued to another thread") +
                                         L" (QueueUserAPC) to " + registrations_->Whereabouts(entry.callback) +
                                         L", not run when GetMyText returned");
    });
    std::exception_ptr escaped;
    if (queuedHere)
    {
        const runtime::GuardedOutcome outcome =
            runtime::CallGuarded(reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&RunQueuedCalls)), nullptr,
                                 runtime::FloatingPointState::Current());
        if (outcome.escaped)
            escaped = NamingLibrary(outcome.escaped, runtime::ModuleFileName(library_));
    }
    UndoCom();
    return escaped;
}

void LibraryWatch::UndoCom()
{
    registrations_->EndEach({LeftoverKind::ComApartment}, [&](Registrations::Entry& entry) {
        UninitializeCom(entry.handle == 1);
        if (describe_)
            registrations_->Describe(entry, entry.handle == 1 ? L"OLE initialised on the thread (OleInitialize)"
                                                              : L"COM initialised on the thread (CoInitialize(Ex))");
    });
}

bool LibraryWatch::BeforeUnload()
{
    const SharedGate& gate = registrations_->Gate();
    gate->Close();
    const bool wasDrained = gate->Drained();
    if (!WaitUntilDrained(*gate))
    {
        registrations_->AddUndone({LeftoverKind::RunningCallback, registrations_->Phase(),
                                   L"a callback of the library still running on another thread after " +
                                       std::to_wstring(CallbackPatience / 1000) +
                                       L" s: the library was left loaded, since its code was still in use",
                                   0});
        return false;
    }
    if (!wasDrained && describe_)
        registrations_->AddUndone({LeftoverKind::RunningCallback, LibraryPhase::Call,
                                   L"callbacks of the library's still running or queued on other threads when "
                                   L"GetMyText had returned, which Korvane waited for before the unload",
                                   0});
    const auto settle = [&](Registrations::Entry& entry, const std::wstring& what) {
        auto* const record = reinterpret_cast<CallbackRecord*>(entry.detail);
        record->ended = true;
        record->settled = true;
        if (record->completion != nullptr)
            SetEvent(record->completion);
        if (describe_)
            registrations_->Describe(entry,
                                     what + L" with its callback at " + registrations_->Whereabouts(entry.callback));
    };
    registrations_->EndEach({LeftoverKind::PoolTimer}, [&](Registrations::Entry& entry) {
        const auto timer = reinterpret_cast<PTP_TIMER>(entry.handle);
        SetThreadpoolTimer(timer, nullptr, 0, 0);
        WaitForThreadpoolTimerCallbacks(timer, TRUE);
        CloseThreadpoolTimer(timer);
        settle(entry, L"a thread-pool timer (CreateThreadpoolTimer)");
    });
    registrations_->EndEach({LeftoverKind::PoolWork}, [&](Registrations::Entry& entry) {
        const auto work = reinterpret_cast<PTP_WORK>(entry.handle);
        WaitForThreadpoolWorkCallbacks(work, TRUE);
        CloseThreadpoolWork(work);
        settle(entry, L"thread-pool work (CreateThreadpoolWork)");
    });
    registrations_->EndEach({LeftoverKind::PoolWait}, [&](Registrations::Entry& entry) {
        const auto wait = reinterpret_cast<PTP_WAIT>(entry.handle);
        SetThreadpoolWait(wait, nullptr, nullptr);
        WaitForThreadpoolWaitCallbacks(wait, TRUE);
        CloseThreadpoolWait(wait);
        settle(entry, L"a thread-pool wait (CreateThreadpoolWait)");
    });
    registrations_->EndEach({LeftoverKind::QueueTimer}, [&](Registrations::Entry& entry) {
        const auto* const record = reinterpret_cast<const CallbackRecord*>(entry.detail);
        DeleteTimerQueueTimer(record->owner, reinterpret_cast<HANDLE>(entry.handle), INVALID_HANDLE_VALUE);
        settle(entry, L"a timer-queue timer (CreateTimerQueueTimer)");
    });
    registrations_->EndEach({LeftoverKind::RegisteredWait}, [&](Registrations::Entry& entry) {
        UnregisterWaitEx(reinterpret_cast<HANDLE>(entry.handle), INVALID_HANDLE_VALUE);
        settle(entry, L"a registered wait (RegisterWaitForSingleObject)");
    });
    registrations_->EndEach({LeftoverKind::TimerQueue}, [&](Registrations::Entry& entry) {
        DeleteTimerQueueEx(reinterpret_cast<HANDLE>(entry.handle), INVALID_HANDLE_VALUE);
        if (describe_)
            registrations_->Describe(entry, L"a timer queue (CreateTimerQueue)");
    });
    return true;
}

void LibraryWatch::OnUnloading(void* base)
{
    if (base == library_)
        libraryUnloaded_ = true;
    // At the first of the library's modules the loader is about to unmap: every DllMain of theirs has
    // had its DLL_PROCESS_DETACH, and all their code is still there.
    UndoWhatIsLeft();
}

bool LibraryWatch::AfterUnload()
{
    if (!libraryUnloaded_)
        UndoWhatIsLeft();
    // COM that its DllMain initialised at the unload: undone now that the loader's lock is let go of
    // (inside DllMain, uninitialising can deadlock).
    UndoCom();
    // The references it kept to other DLLs, given back once it is gone: nobody else holds them.
    registrations_->EndEach({LeftoverKind::ModuleLoaded}, [&](Registrations::Entry& entry) {
        FreeLibrary(reinterpret_cast<HMODULE>(entry.handle));
        if (describe_)
            registrations_->Describe(entry, L"a reference to " + entry.description + L" (LoadLibrary), never freed");
    });
    return !libraryUnloaded_;
}

void LibraryWatch::UndoWhatIsLeft()
{
    if (undone_)
        return;
    undone_ = true;
    UndoRegistrations();
    UndoWindows();
}

std::vector<Leftover> LibraryWatch::Leftovers() const
{
    return registrations_->Leftovers();
}

} // namespace korvane::libcall
