// What the session ends and puts back when the loader is about to unmap the library: after its DllMain
// has had DLL_PROCESS_DETACH, while its code is still there. Nothing here calls into the library.

#include "libcall/watch/LibraryWatch.h"
#include "libcall/watch/Registrations.h"
#include "runtime/guard/FaultGuard.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string>

namespace korvane::libcall
{

void RemoveAddedDllDirectory(DLL_DIRECTORY_COOKIE cookie);

namespace
{

std::wstring Hex(std::uintptr_t value)
{
    wchar_t text[24];
    std::swprintf(text, std::size(text), L"%llX", static_cast<unsigned long long>(value));
    return text;
}

std::wstring ClassNameOf(HWND window)
{
    wchar_t name[256];
    const int length = GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return length > 0 ? L"\"" + std::wstring(name, static_cast<std::size_t>(length)) + L"\"" : std::wstring(L"?");
}

// A window as it stays the same from one run to the next: its class, and a child's control id.
std::wstring WindowText(HWND window)
{
    std::wstring text = L"window of class " + ClassNameOf(window);
    if ((GetWindowLongPtrW(window, GWL_STYLE) & WS_CHILD) != 0)
        text += L" (control id " + std::to_wstring(GetDlgCtrlID(window)) + L")";
    return text;
}

const wchar_t* HookName(std::uintptr_t kind)
{
    switch (static_cast<int>(kind))
    {
    case WH_MSGFILTER:
        return L"WH_MSGFILTER";
    case WH_JOURNALRECORD:
        return L"WH_JOURNALRECORD";
    case WH_JOURNALPLAYBACK:
        return L"WH_JOURNALPLAYBACK";
    case WH_KEYBOARD:
        return L"WH_KEYBOARD";
    case WH_GETMESSAGE:
        return L"WH_GETMESSAGE";
    case WH_CALLWNDPROC:
        return L"WH_CALLWNDPROC";
    case WH_CBT:
        return L"WH_CBT";
    case WH_SYSMSGFILTER:
        return L"WH_SYSMSGFILTER";
    case WH_MOUSE:
        return L"WH_MOUSE";
    case WH_DEBUG:
        return L"WH_DEBUG";
    case WH_SHELL:
        return L"WH_SHELL";
    case WH_FOREGROUNDIDLE:
        return L"WH_FOREGROUNDIDLE";
    case WH_CALLWNDPROCRET:
        return L"WH_CALLWNDPROCRET";
    case WH_KEYBOARD_LL:
        return L"WH_KEYBOARD_LL";
    case WH_MOUSE_LL:
        return L"WH_MOUSE_LL";
    default:
        return L"of an unknown kind";
    }
}

std::wstring PriorityName(std::uintptr_t priority)
{
    switch (static_cast<int>(priority))
    {
    case THREAD_PRIORITY_IDLE:
        return L"idle";
    case THREAD_PRIORITY_LOWEST:
        return L"lowest";
    case THREAD_PRIORITY_BELOW_NORMAL:
        return L"below normal";
    case THREAD_PRIORITY_NORMAL:
        return L"normal";
    case THREAD_PRIORITY_ABOVE_NORMAL:
        return L"above normal";
    case THREAD_PRIORITY_HIGHEST:
        return L"highest";
    case THREAD_PRIORITY_TIME_CRITICAL:
        return L"time-critical";
    default:
        return std::to_wstring(static_cast<int>(priority));
    }
}

// The library's fiber-local storage callbacks run when their slot is freed, for every thread that holds
// a value: its code is still there, but not its run time any more, so a fault there is caught.
void* FreeFiberSlot(const void* slot)
{
    FlsFree(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(slot)));
    return nullptr;
}

// The system's dialog class, "#32770".
constexpr ATOM DialogClassAtom = 32770;

// `window`'s procedures give way to the system's where they are the library's, so that destroying it
// calls nothing of the library's: its window procedure, and a dialog's dialog procedure (without one,
// the system's dialog procedure handles each message itself).
void ForgetLibraryProcedures(HWND window, const Registrations& registrations)
{
    if (registrations.IsLibraryAddress(static_cast<std::uintptr_t>(GetWindowLongPtrW(window, GWLP_WNDPROC))))
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DefWindowProcW));
    if (static_cast<ATOM>(GetClassLongPtrW(window, GCW_ATOM)) == DialogClassAtom &&
        registrations.IsLibraryAddress(static_cast<std::uintptr_t>(GetWindowLongPtrW(window, DWLP_DLGPROC))))
        SetWindowLongPtrW(window, DWLP_DLGPROC, 0);
}

// Puts `procedure` back as the procedure of the class `atom` when no window of it is there to do it
// through: a window is made of it for the purpose, and a hook that sees it made gives it the procedure
// before its first message, so that nothing of the library's runs.
void RestoreClassProcedure(ATOM atom, ULONG_PTR procedure)
{
    const HHOOK hook = SetWindowsHookExW(
        WH_CBT,
        [](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
            if (code == HCBT_CREATEWND)
            {
                const auto* const created = reinterpret_cast<const CBT_CREATEWNDW*>(lParam);
                const auto* const restoring = static_cast<const ULONG_PTR*>(created->lpcs->lpCreateParams);
                if (restoring != nullptr)
                {
                    const auto window = reinterpret_cast<HWND>(wParam);
                    SetClassLongPtrW(window, GCLP_WNDPROC, static_cast<LONG_PTR>(*restoring));
                    SetWindowLongPtrW(window, GWLP_WNDPROC, static_cast<LONG_PTR>(*restoring));
                }
            }
            return CallNextHookEx(nullptr, code, wParam, lParam);
        },
        nullptr, GetCurrentThreadId());
    if (hook == nullptr)
        return;
    ULONG_PTR restoring = procedure;
    const HWND window = CreateWindowExW(0, MAKEINTATOM(atom), L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        GetModuleHandleW(nullptr), &restoring);
    UnhookWindowsHookEx(hook);
    if (window != nullptr)
        DestroyWindow(window);
}

} // namespace

LibraryPhase LibraryWatch::ClassChangedIn(const ThreadWindows& baseline, ATOM atom) const
{
    const ThreadWindows::WindowClass* const before = baseline.FindClass(atom);
    for (const auto& [snapshot, phase] :
         {std::pair{&afterLoad_, LibraryPhase::Load}, std::pair{&afterCall_, LibraryPhase::Call}})
    {
        if (!*snapshot || before == nullptr)
            continue;
        const ThreadWindows::WindowClass* const then = (*snapshot)->FindClass(atom);
        if (then != nullptr && then->procedure != before->procedure)
            return phase;
    }
    return LibraryPhase::Unload;
}

LibraryPhase LibraryWatch::WindowMadeIn(HWND window) const
{
    if (afterLoad_ && afterLoad_->Has(window))
        return LibraryPhase::Load;
    if (afterCall_ && afterCall_->Has(window))
        return LibraryPhase::Call;
    return LibraryPhase::Unload;
}

LibraryPhase LibraryWatch::WindowChangedIn(const ThreadWindows& baseline, HWND window,
                                           bool (*changed)(const ThreadWindows::Window& before,
                                                           const ThreadWindows::Window& now)) const
{
    const ThreadWindows::Window* const before = baseline.Find(window);
    for (const auto& [snapshot, phase] :
         {std::pair{&afterLoad_, LibraryPhase::Load}, std::pair{&afterCall_, LibraryPhase::Call}})
    {
        if (!*snapshot || before == nullptr)
            continue;
        const ThreadWindows::Window* const then = (*snapshot)->Find(window);
        if (then != nullptr && changed(*before, *then))
            return phase;
    }
    return LibraryPhase::Unload;
}

void LibraryWatch::UndoWindows()
{
    // Without a baseline the library could reach no window function: what it made through one it looked
    // up is written down, and nothing else of the windows can have changed.
    const ThreadWindows* const baseline = registrations_->Windows().Close();
    const ThreadWindows none;
    const ThreadWindows& before = baseline != nullptr ? *baseline : none;
    const ThreadWindows now = baseline != nullptr ? ThreadWindows::Capture(thread_) : ThreadWindows();

    // The program's windows' procedures: a window subclassed by the library would call into it at its
    // next message.
    for (const ThreadWindows::Window& window : before.Windows())
    {
        const ThreadWindows::Window* const current = now.Find(window.handle);
        if (current == nullptr || current->procedure == window.procedure)
            continue;
        SetWindowLongPtrW(window.handle, GWLP_WNDPROC, window.procedure);
        if (describe_)
            registrations_->AddUndone(
                {LeftoverKind::WindowProcedure,
                 WindowChangedIn(before, window.handle,
                                 [](const auto& b, const auto& n) { return b.procedure != n.procedure; }),
                 L"the procedure of the caller's " + WindowText(window.handle) + L" replaced by one at " +
                     registrations_->Whereabouts(static_cast<std::uintptr_t>(current->procedure)),
                 static_cast<std::uintptr_t>(current->procedure)});
    }

    // The procedures of the classes the program's windows use, and of the system's controls: every
    // window made of one later would call into the library.
    for (const ThreadWindows::WindowClass& windowClass : before.Classes())
    {
        HWND example = IsWindow(windowClass.example) ? windowClass.example : nullptr;
        for (const ThreadWindows::Window& window : now.Windows())
            if (example == nullptr && static_cast<ATOM>(GetClassLongPtrW(window.handle, GCW_ATOM)) == windowClass.atom)
                example = window.handle;
        // A system class's procedure is what the capture just read of it.
        const ThreadWindows::WindowClass* const system =
            windowClass.systemName != nullptr ? now.FindClass(windowClass.atom) : nullptr;
        const ULONG_PTR current = system != nullptr    ? system->procedure
                                  : example != nullptr ? GetClassLongPtrW(example, GCLP_WNDPROC)
                                                       : windowClass.procedure;
        if (current == windowClass.procedure)
            continue;
        if (example != nullptr)
            SetClassLongPtrW(example, GCLP_WNDPROC, static_cast<LONG_PTR>(windowClass.procedure));
        else
            RestoreClassProcedure(windowClass.atom, windowClass.procedure);
        if (describe_)
            registrations_->AddUndone(
                {LeftoverKind::ClassProcedure, ClassChangedIn(before, windowClass.atom),
                 L"the procedure of the window class " +
                     (windowClass.systemName != nullptr ? L"\"" + std::wstring(windowClass.systemName) + L"\""
                                                        : ClassNameOf(example)) +
                     L" replaced by one at " + registrations_->Whereabouts(current),
                 current});
    }

    // The library's own windows on the program's thread: those it made, and new ones whose procedure or
    // class is its. Their procedures give way to the system's first, so that destroying them calls
    // nothing of the library's.
    std::vector<HWND> libraryWindows;
    // A dialog's window procedure is the system's; what it calls for each message is its dialog procedure.
    const auto dialogProcedure = [](HWND window) -> std::uintptr_t {
        return static_cast<ATOM>(GetClassLongPtrW(window, GCW_ATOM)) == DialogClassAtom
                   ? static_cast<std::uintptr_t>(GetWindowLongPtrW(window, DWLP_DLGPROC))
                   : 0;
    };
    const auto isLibraryWindow = [&](HWND window) {
        return registrations_->IsLibraryAddress(static_cast<std::uintptr_t>(GetWindowLongPtrW(window, GWLP_WNDPROC))) ||
               registrations_->IsLibraryAddress(GetClassLongPtrW(window, GCLP_HMODULE)) ||
               registrations_->IsLibraryAddress(dialogProcedure(window));
    };
    const auto describeWindow = [&](HWND window) {
        const std::uintptr_t dialog = dialogProcedure(window);
        if (registrations_->IsLibraryAddress(dialog))
            return L"a dialog (CreateDialog) with its dialog procedure at " + registrations_->Whereabouts(dialog);
        return L"a " + WindowText(window) + L" (its procedure at " +
               registrations_->Whereabouts(static_cast<std::uintptr_t>(GetWindowLongPtrW(window, GWLP_WNDPROC))) + L")";
    };
    registrations_->EndEach({LeftoverKind::Window}, [&](Registrations::Entry& entry) {
        const auto window = reinterpret_cast<HWND>(entry.handle);
        if (!IsWindow(window) || GetWindowThreadProcessId(window, nullptr) != thread_)
        {
            // Destroyed by the library (DestroyWindow is not watched), or not on this thread: not the
            // session's to end.
            entry.fate = Registrations::Fate::EndedByLibrary;
            return;
        }
        libraryWindows.push_back(window);
        if (describe_)
            registrations_->Describe(entry, describeWindow(window));
    });
    for (const ThreadWindows::Window& window : now.Windows())
        if (!before.Has(window.handle) && isLibraryWindow(window.handle) &&
            std::find(libraryWindows.begin(), libraryWindows.end(), window.handle) == libraryWindows.end())
        {
            libraryWindows.push_back(window.handle);
            if (describe_)
            {
                const std::uintptr_t dialog = dialogProcedure(window.handle);
                registrations_->AddUndone(
                    {LeftoverKind::Window, WindowMadeIn(window.handle), describeWindow(window.handle),
                     registrations_->IsLibraryAddress(dialog) ? dialog
                                                              : static_cast<std::uintptr_t>(window.procedure)});
            }
        }
    for (const HWND window : libraryWindows)
    {
        EnumChildWindows(
            window,
            [](HWND child, LPARAM watch) {
                ForgetLibraryProcedures(child, *reinterpret_cast<const Registrations*>(watch));
                return TRUE;
            },
            reinterpret_cast<LPARAM>(registrations_.get()));
        ForgetLibraryProcedures(window, *registrations_);
    }
    for (const HWND window : libraryWindows)
        if (IsWindow(window))
            DestroyWindow(window);

    registrations_->EndEach({LeftoverKind::WindowClass}, [&](Registrations::Entry& entry) {
        UnregisterClassW(MAKEINTATOM(static_cast<ATOM>(entry.handle)), reinterpret_cast<HINSTANCE>(entry.detail));
        if (describe_)
            registrations_->Describe(entry, L"a window class " + entry.description +
                                                L" (RegisterClass) with its "
                                                L"procedure at " +
                                                registrations_->Whereabouts(entry.callback));
    });

    // Whether the program's windows take input.
    for (const ThreadWindows::Window& window : before.Windows())
    {
        if (!IsWindow(window.handle) || (IsWindowEnabled(window.handle) != FALSE) == window.enabled)
            continue;
        EnableWindow(window.handle, window.enabled);
        if (describe_)
            registrations_->AddUndone(
                {LeftoverKind::WindowDisabled,
                 WindowChangedIn(before, window.handle,
                                 [](const auto& b, const auto& n) { return b.enabled != n.enabled; }),
                 L"the caller's " + WindowText(window.handle) + (window.enabled ? L" disabled" : L" enabled"), 0});
    }

    // The mouse, held by a window the library has lost or by one of the program's.
    if (baseline == nullptr)
        return;
    if (const HWND captured = GetCapture(); captured != before.MouseCapture())
    {
        if (before.MouseCapture() != nullptr && IsWindow(before.MouseCapture()))
            SetCapture(before.MouseCapture());
        else
            ReleaseCapture();
        if (describe_ && captured != nullptr)
            registrations_->AddUndone({LeftoverKind::MouseCapture, LibraryPhase::Unload,
                                       L"the mouse captured by " + WindowText(captured), 0});
    }
}

void LibraryWatch::UndoRegistrations()
{
    const auto describe = [&](Registrations::Entry& entry, std::wstring what) {
        if (describe_)
            registrations_->Describe(entry, std::move(what));
    };
    const auto at = [&](std::uintptr_t address) { return registrations_->Whereabouts(address); };

    registrations_->EndEach({LeftoverKind::ThreadTimer}, [&](Registrations::Entry& entry) {
        const auto window = reinterpret_cast<HWND>(entry.handle);
        KillTimer(window, entry.detail);
        describe(entry,
                 std::wstring(L"a timer (SetTimer") +
                     (window != nullptr ? L", on a " + WindowText(window) : std::wstring(L" on the thread")) +
                     (entry.callback != 0 ? L") with its procedure at " + at(entry.callback) : std::wstring(L")")));
    });
    registrations_->EndEach({LeftoverKind::WaitableTimer}, [&](Registrations::Entry& entry) {
        CancelWaitableTimer(reinterpret_cast<HANDLE>(entry.handle));
        // One that came due already waits for the thread's next alertable wait: it is dropped then.
        reinterpret_cast<CallbackRecord*>(entry.detail)->ended = true;
        describe(entry, L"a waitable timer (SetWaitableTimer) with its completion routine at " + at(entry.callback));
    });
    registrations_->EndEach({LeftoverKind::WindowHook}, [&](Registrations::Entry& entry) {
        UnhookWindowsHookEx(reinterpret_cast<HHOOK>(entry.handle));
        describe(entry, std::wstring(L"a window hook (SetWindowsHookEx, ") + HookName(entry.detail) +
                            L") with its procedure at " + at(entry.callback));
    });
    registrations_->EndEach({LeftoverKind::WinEventHook}, [&](Registrations::Entry& entry) {
        UnhookWinEvent(reinterpret_cast<HWINEVENTHOOK>(entry.handle));
        describe(entry, L"a WinEvent hook (SetWinEventHook) with its procedure at " + at(entry.callback));
    });
    registrations_->EndEach({LeftoverKind::CtrlHandler}, [&](Registrations::Entry& entry) {
        SetConsoleCtrlHandler(reinterpret_cast<PHANDLER_ROUTINE>(entry.handle), FALSE);
        describe(entry, L"a console Ctrl handler (SetConsoleCtrlHandler) at " + at(entry.callback));
    });
    registrations_->EndEach({LeftoverKind::Console}, [&](Registrations::Entry& entry) {
        FreeConsole();
        SetStdHandle(STD_INPUT_HANDLE, standardHandles_[0]);
        SetStdHandle(STD_OUTPUT_HANDLE, standardHandles_[1]);
        SetStdHandle(STD_ERROR_HANDLE, standardHandles_[2]);
        describe(entry, entry.detail != 0 ? L"a console attached (AttachConsole)" : L"a console (AllocConsole)");
    });
    registrations_->EndEach({LeftoverKind::FlsSlot}, [&](Registrations::Entry& entry) {
        const auto slot = static_cast<DWORD>(entry.handle);
        // This thread's value is let go of without the library's callback.
        FlsSetValue(slot, nullptr);
        (void)runtime::CallGuarded(reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&FreeFiberSlot)),
                                   reinterpret_cast<const void*>(entry.handle), runtime::FloatingPointState::Current());
        describe(entry,
                 L"a fiber-local storage slot (FlsAlloc, slot " + std::to_wstring(slot) +
                     (entry.callback != 0 ? L") with its callback at " + at(entry.callback) : std::wstring(L")")));
    });
    registrations_->EndEach({LeftoverKind::TlsSlot}, [&](Registrations::Entry& entry) {
        TlsFree(static_cast<DWORD>(entry.handle));
        describe(entry, L"a thread-local storage slot (TlsAlloc, slot " + std::to_wstring(entry.handle) + L")");
    });
    // Before the library's memory goes: a critical section there, left initialised, would stay in the
    // process's list of them.
    registrations_->EndEach({LeftoverKind::CriticalSection}, [&](Registrations::Entry& entry) {
        DeleteCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(entry.handle));
        describe(entry, L"a critical section at " + at(entry.handle) +
                            L" (InitializeCriticalSection), left "
                            L"initialised in the library's memory");
    });
    if (describe_)
        for (const std::uintptr_t lock : registrations_->LocksHeld())
            registrations_->AddUndone({LeftoverKind::SrwLock, registrations_->Phase(),
                                       L"an SRW lock at " + at(lock) + L" still held when the library was unloaded", 0,
                                       false});
    // A queued call or a reply still to come reaches only the gate, which is closed.
    registrations_->EndEach({LeftoverKind::QueuedCall}, [&](Registrations::Entry& entry) {
        describe(entry, std::wstring(entry.detail == thread_ ? L"a call queued to the calling thread"
                                                             : L"a call queued to another thread") +
                            L" (QueueUserAPC) to " + at(entry.callback) + L", not run when the library was unloaded");
    });
    registrations_->EndEach({LeftoverKind::PendingReply}, [&](Registrations::Entry& entry) {
        describe(entry, L"a reply to a message sent with a callback (SendMessageCallback) at " + at(entry.callback) +
                            L", still to come when the library was unloaded");
    });
    registrations_->EndEach({LeftoverKind::ThreadPriority}, [&](Registrations::Entry& entry) {
        SetThreadPriority(GetCurrentThread(), static_cast<int>(entry.handle));
        describe(entry, L"the thread's priority set to " + PriorityName(entry.detail) + L" (SetThreadPriority) from " +
                            PriorityName(entry.handle));
    });
    registrations_->EndEach({LeftoverKind::ThreadAffinity}, [&](Registrations::Entry& entry) {
        SetThreadAffinityMask(GetCurrentThread(), entry.handle);
        describe(entry, L"the thread's processor affinity set to mask " + Hex(entry.detail) +
                            L" (SetThreadAffinityMask) from mask " + Hex(entry.handle));
    });
    registrations_->EndEach({LeftoverKind::UiLanguage}, [&](Registrations::Entry& entry) {
        SetThreadUILanguage(static_cast<LANGID>(entry.handle));
        describe(entry, L"the thread's UI language set to " + Hex(entry.detail) + L" (SetThreadUILanguage) from " +
                            Hex(entry.handle));
    });
    registrations_->EndEach({LeftoverKind::DllDirectory}, [&](Registrations::Entry& entry) {
        RemoveAddedDllDirectory(reinterpret_cast<DLL_DIRECTORY_COOKIE>(entry.handle));
        describe(entry, L"a folder added to the library search (AddDllDirectory)");
    });
}

} // namespace korvane::libcall
