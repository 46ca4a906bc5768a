#include "tools/KorvaneCheck/checks/LeftBehind.h"

#include "tools/KorvaneCheck/shared/ConsoleText.h"
#include "tools/KorvaneCheck/shared/CheckReport.h"

#include <array>

namespace korvane::tools
{
namespace
{

using libcall::LeftoverKind;

struct KindInfo
{
    LeftoverKind kind;
    CheckId check;
    const wchar_t* undo; // what the library does itself, before GetMyText returns or in its DllMain
};

constexpr std::array kinds{
    KindInfo{LeftoverKind::WindowProcedure, CheckId::ProceduresKept,
             L"put the procedure it replaced back (SetWindowLongPtrW with the old one, or RemoveWindowSubclass)"},
    KindInfo{LeftoverKind::ClassProcedure, CheckId::ProceduresKept,
             L"put the class's procedure back (SetClassLongPtrW with the old one), or subclass one window instead"},
    KindInfo{LeftoverKind::Window, CheckId::NoWindowLeft, L"DestroyWindow it"},
    KindInfo{LeftoverKind::WindowClass, CheckId::NoWindowLeft, L"UnregisterClassW it once its windows are gone"},
    KindInfo{LeftoverKind::WindowDisabled, CheckId::NoWindowLeft, L"EnableWindow it as it was"},
    KindInfo{LeftoverKind::MouseCapture, CheckId::NoWindowLeft, L"ReleaseCapture"},
    KindInfo{LeftoverKind::ThreadTimer, CheckId::NoTimerLeft, L"KillTimer it"},
    KindInfo{LeftoverKind::WaitableTimer, CheckId::NoTimerLeft, L"CancelWaitableTimer it, or close its handle"},
    KindInfo{LeftoverKind::PoolTimer, CheckId::NoTimerLeft,
             L"SetThreadpoolTimer(timer, NULL, 0, 0), WaitForThreadpoolTimerCallbacks(timer, TRUE) and "
             L"CloseThreadpoolTimer before GetMyText returns"},
    KindInfo{LeftoverKind::QueueTimer, CheckId::NoTimerLeft,
             L"DeleteTimerQueueTimer(queue, timer, INVALID_HANDLE_VALUE) before GetMyText returns"},
    KindInfo{LeftoverKind::TimerQueue, CheckId::NoTimerLeft,
             L"DeleteTimerQueueEx(queue, INVALID_HANDLE_VALUE) before GetMyText returns"},
    KindInfo{LeftoverKind::WindowHook, CheckId::NoHookLeft, L"UnhookWindowsHookEx"},
    KindInfo{LeftoverKind::WinEventHook, CheckId::NoHookLeft, L"UnhookWinEvent"},
    KindInfo{LeftoverKind::PoolWork, CheckId::NoCallbackLeft,
             L"WaitForThreadpoolWorkCallbacks(work, TRUE) and CloseThreadpoolWork before GetMyText returns"},
    KindInfo{LeftoverKind::PoolWait, CheckId::NoCallbackLeft,
             L"SetThreadpoolWait(wait, NULL, NULL), WaitForThreadpoolWaitCallbacks(wait, TRUE) and "
             L"CloseThreadpoolWait before GetMyText returns"},
    KindInfo{LeftoverKind::RegisteredWait, CheckId::NoCallbackLeft,
             L"UnregisterWaitEx(wait, INVALID_HANDLE_VALUE) before GetMyText returns"},
    KindInfo{LeftoverKind::RunningCallback, CheckId::NoCallbackLeft,
             L"wait for the callbacks it started before GetMyText returns"},
    KindInfo{LeftoverKind::QueuedCall, CheckId::NoCallbackLeft,
             L"let the call run (an alertable wait) before GetMyText returns, or queue none"},
    KindInfo{LeftoverKind::PendingReply, CheckId::NoCallbackLeft,
             L"wait for the reply before GetMyText returns, or send the message without a callback"},
    KindInfo{LeftoverKind::FlsSlot, CheckId::NoSlotLeft, L"FlsFree it in DllMain at DLL_PROCESS_DETACH"},
    KindInfo{LeftoverKind::TlsSlot, CheckId::NoSlotLeft, L"TlsFree it in DllMain at DLL_PROCESS_DETACH"},
    KindInfo{LeftoverKind::CtrlHandler, CheckId::NoConsoleLeft, L"SetConsoleCtrlHandler(handler, FALSE)"},
    KindInfo{LeftoverKind::Console, CheckId::NoConsoleLeft, L"FreeConsole"},
    KindInfo{LeftoverKind::ComApartment, CheckId::ThreadSettings,
             L"CoUninitialize (OleUninitialize) once for each CoInitialize(Ex) (OleInitialize) that succeeded, before "
             L"GetMyText returns"},
    KindInfo{LeftoverKind::UiLanguage, CheckId::ThreadSettings,
             L"SetThreadUILanguage with the language it found, before GetMyText returns"},
    KindInfo{LeftoverKind::ThreadPriority, CheckId::ThreadSettings,
             L"SetThreadPriority with the priority it found, before GetMyText returns"},
    KindInfo{LeftoverKind::ThreadAffinity, CheckId::ThreadSettings,
             L"SetThreadAffinityMask with the mask it found, before GetMyText returns"},
    KindInfo{LeftoverKind::DllDirectory, CheckId::ProcessSettings, L"RemoveDllDirectory it"},
    KindInfo{LeftoverKind::ModuleLoaded, CheckId::NoModuleLeft,
             L"FreeLibrary it once done, in GetMyText or in DllMain at DLL_PROCESS_DETACH"},
    KindInfo{LeftoverKind::CriticalSection, CheckId::NoLockLeft,
             L"DeleteCriticalSection it in DllMain at "
             L"DLL_PROCESS_DETACH"},
    KindInfo{LeftoverKind::SrwLock, CheckId::NoLockLeft,
             L"release every lock it takes before GetMyText returns and before DllMain returns"},
    KindInfo{LeftoverKind::LoaderCall, CheckId::NoLoadInDllMain,
             L"load what it needs in GetMyText, or import it, and free it there"},
    KindInfo{LeftoverKind::ThreadWait, CheckId::NoWaitInDllMain,
             L"end its threads and wait for them before GetMyText returns, not in DllMain"},
};

const KindInfo& InfoOf(LeftoverKind kind) noexcept
{
    for (const KindInfo& info : kinds)
        if (info.kind == kind)
            return info;
    return kinds.front();
}

const wchar_t* MadeBy(libcall::LibraryPhase phase) noexcept
{
    switch (phase)
    {
    case libcall::LibraryPhase::Load:
        return L"its DllMain at the load";
    case libcall::LibraryPhase::Call:
        return L"GetMyText";
    case libcall::LibraryPhase::Unload:
        return L"its DllMain at the unload";
    }
    return L"?";
}

} // namespace

CheckId CheckOf(libcall::LeftoverKind kind) noexcept
{
    return InfoOf(kind).check;
}

std::wstring LeftoverLine(const libcall::Leftover& leftover)
{
    const std::wstring advice = L" (" + std::wstring(InfoOf(leftover.kind).undo) + L")";
    if (!leftover.undone)
        return leftover.what + advice;
    // The DLLs it loaded are given back only once its own code is gone, which may still need them.
    const wchar_t* const undone = leftover.kind == libcall::LeftoverKind::ModuleLoaded
                                      ? L"; Korvane freed it once the library was unloaded"
                                      : L"; Korvane undid it before the library's code went";
    return leftover.what + L", left by " + MadeBy(leftover.madeIn) + undone + advice;
}

std::vector<std::wstring> LeftoverLines(const std::vector<libcall::Leftover>& leftovers, CheckId check)
{
    std::vector<std::wstring> lines;
    for (const libcall::Leftover& leftover : leftovers)
        if (CheckOf(leftover.kind) == check)
            lines.push_back(LeftoverLine(leftover));
    return lines;
}

void CheckLeftBehind(const std::vector<libcall::Leftover>& leftovers, const std::vector<CheckId>& checks,
                     CheckReport& report)
{
    for (const CheckId check : checks)
    {
        const std::vector<std::wstring> lines = LeftoverLines(leftovers, check);
        report.Check(check, lines.empty(), lines.empty() ? std::wstring(L"none") : Enumeration(lines));
    }
}

} // namespace korvane::tools
