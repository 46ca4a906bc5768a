/*
 * Compares the caller's state before and after the library's steps and turns the differences into
 * findings. ThreadSettings::Current takes the snapshots that ThreadSettingsSteps holds, and
 * CheckThreadSettings compares them in pairs, so that a change is laid to the step that made it.
 * TakeProgramThreadSettings has to run before the first snapshot, on the same thread. The checks
 * for a quit message and for the filter read live state instead and undo what they find; the first
 * must run on the thread that made the call.
 */
#include "tools/KorvaneCheck/checks/CallerState.h"

#include "runtime/win32/SystemFunction.h"
#include "tools/KorvaneCheck/shared/ConsoleText.h"
#include "tools/KorvaneCheck/checks/Leftovers.h"
#include "tools/KorvaneCheck/shared/Report.h"

#include <string>
#include <vector>

namespace korvane::tools
{
namespace
{

bool SameAwareness(const runtime::ThreadDpiAwareness& a, const runtime::ThreadDpiAwareness& b) noexcept
{
    // Looked up at run time, and once only, because older Windows versions lack the function.
    // Contexts are opaque handles, so two that mean the same awareness may differ in value and
    // must not be compared with ==.
    static const auto equal = runtime::SystemFunction<BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT, DPI_AWARENESS_CONTEXT)>(
        L"user32.dll", "AreDpiAwarenessContextsEqual");
    if (equal == nullptr || a.Context() == nullptr || b.Context() == nullptr)
        return true; // no per-thread awareness on this system: nothing a library could change
    return equal(a.Context(), b.Context()) != FALSE;
}

std::wstring AwarenessName(const runtime::ThreadDpiAwareness& awareness)
{
    static const auto kind = runtime::SystemFunction<DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT)>(
        L"user32.dll", "GetAwarenessFromDpiAwarenessContext");
    if (kind == nullptr || awareness.Context() == nullptr)
        return L"unknown";
    switch (kind(awareness.Context()))
    {
    case DPI_AWARENESS_UNAWARE:
        return L"DPI-unaware";
    case DPI_AWARENESS_SYSTEM_AWARE:
        return L"system DPI-aware";
    case DPI_AWARENESS_PER_MONITOR_AWARE:
        return L"per-monitor DPI-aware";
    default:
        return L"of no known awareness";
    }
}

// The changes from `from` to `to`, for a person: "the DPI awareness from per-monitor DPI-aware to
// DPI-unaware".
std::vector<std::wstring> Changes(const ThreadSettings& from, const ThreadSettings& to)
{
    std::vector<std::wstring> changes;
    if (!SameAwareness(from.awareness, to.awareness))
        changes.push_back(L"the DPI awareness changed from " + AwarenessName(from.awareness) + L" to " +
                          AwarenessName(to.awareness));
    if (from.errorMode != to.errorMode)
        changes.push_back(L"the thread's error mode changed from " + Hex(from.errorMode, 4) + L" to " +
                          Hex(to.errorMode, 4));
    return changes;
}

void AddChanges(const std::wstring& who, const ThreadSettings& from, const ThreadSettings& to,
                std::vector<std::wstring>& left)
{
    // The sum is built first and the change appended to it, which gives for example "GetMyText
    // left the DPI awareness changed from per-monitor DPI-aware to DPI-unaware".
    for (const std::wstring& change : Changes(from, to))
        left.push_back(who + L" left " += change);
}

} // namespace

ThreadSettings ThreadSettings::Current() noexcept
{
    return {runtime::ThreadDpiAwareness::Current(), GetThreadErrorMode()};
}

void ThreadSettings::Restore() const noexcept
{
    awareness.Restore();
    // The second argument would receive the previous mode, which nobody needs here.
    SetThreadErrorMode(errorMode, nullptr);
}

void TakeProgramThreadSettings() noexcept
{
    // Restore applies the awareness that Of describes. On a thread that was already DPI-unaware, a
    // library that makes it so would change nothing and pass unnoticed. The error mode stays as it
    // is.
    runtime::ThreadDpiAwareness::Of(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2).Restore();
}

void CheckThreadSettings(const ThreadSettingsSteps& steps, Report& report)
{
    std::vector<std::wstring> left;
    // Each step is compared with the state just before it, not with the program's. A change that
    // DllMain makes at the load is therefore laid to the load alone and not again to the call or
    // the unload.
    AddChanges(L"its DllMain at the load", steps.program, steps.afterLoad, left);
    // Without a call, callEntry and callLeft hold no snapshots of one and must not be compared.
    if (steps.called)
        AddChanges(L"GetMyText", steps.callEntry, steps.callLeft, left);
    AddChanges(L"its DllMain at the unload", steps.beforeUnload, steps.afterUnload, left);
    if (left.empty())
    {
        report.Check(CheckId::ThreadSettings, true, L"them unchanged");
        return;
    }
    report.Check(CheckId::ThreadSettings, false,
                 Enumeration(left) + L" (they belong to the calling thread, Korvane's window thread: a window made "
                                     L"later on it comes out at the wrong size, or system error boxes show or "
                                     L"stay away behind the program's back)");
}

void CheckNoQuitPosted(Report& report)
{
    MSG message{};
    // PeekMessageW returns at once if no quit message waits, where GetMessageW would block.
    // PM_REMOVE matters: a message left in the queue would be found again by the next check on
    // this thread and blamed on the wrong call.
    if (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) == FALSE)
    {
        report.Check(CheckId::NoQuitPosted, true, L"none");
        return;
    }
    report.Check(CheckId::NoQuitPosted, false,
                 L"a quit message (exit code " + std::to_wstring(message.wParam) +
                     L", PostQuitMessage) in the calling thread's queue: in a program's message loop it ends the "
                     L"program");
}

LPTOP_LEVEL_EXCEPTION_FILTER CurrentUnhandledFilter() noexcept
{
    // The only way to read it is to set it: put straight back.
    const LPTOP_LEVEL_EXCEPTION_FILTER current = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(current);
    return current;
}

void CheckFilterLeft(LPTOP_LEVEL_EXCEPTION_FILTER before, const LibraryImage& image, Report& report)
{
    const LPTOP_LEVEL_EXCEPTION_FILTER now = CurrentUnhandledFilter();
    // Only the addresses are compared; null on both sides means that there was no filter before
    // and there is none now, which passes.
    if (now == before)
    {
        report.Check(CheckId::NoFilterLeft, true, L"the filter as it was before the load");
        return;
    }
    // Put back before the finding is written, so that a crash from here on no longer reaches the
    // library's filter. `now` keeps the old value for the text below.
    SetUnhandledExceptionFilter(before);
    const auto address = reinterpret_cast<std::uintptr_t>(reinterpret_cast<void*>(now));
    report.Check(CheckId::NoFilterLeft, false,
                 (now == nullptr ? std::wstring(L"no filter at all (it removed the program's)")
                                 : L"a filter at " + Whereabouts(address, image)) +
                     L" (SetUnhandledExceptionFilter without putting the previous one back: the next crash "
                     L"anywhere in the program runs code that is gone)");
}

} // namespace korvane::tools
