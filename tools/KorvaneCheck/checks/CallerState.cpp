#include "tools/KorvaneCheck/checks/CallerState.h"

#include "runtime/guard/ThreadDpiAwareness.h"
#include "tools/KorvaneCheck/checks/Leftovers.h"
#include "tools/KorvaneCheck/checks/StepStates.h"
#include "tools/KorvaneCheck/shared/ConsoleText.h"
#include "tools/KorvaneCheck/shared/Report.h"

#include <string>
#include <vector>

namespace korvane::tools
{

void TakeProgramThreadSettings() noexcept
{
    runtime::ThreadDpiAwareness::Of(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2).Restore();
}

void CheckThreadSettings(const StepStates& states, Report& report)
{
    std::vector<std::wstring> left;
    for (const StepStates::Span& span : StepStates::Spans)
    {
        const libcall::CallerState* const from = states.At(span.from);
        const libcall::CallerState* const to = states.At(span.to);
        if (from == nullptr || to == nullptr)
            continue;
        for (const libcall::StateChange& change : from->thread.ChangesTo(to->thread))
            left.push_back(std::wstring(span.who) + L" left " + std::wstring(change.what) + L" changed from " +
                           change.before + L" to " + change.after);
    }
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

void CheckFilterLeft(const StepStates& states, const LibraryImage& image, Report& report)
{
    const auto filterAt = [&](libcall::StatePoint point) {
        return states.At(point)->process.Get<libcall::UnhandledFilterSetting>().Filter();
    };
    const LPTOP_LEVEL_EXCEPTION_FILTER before = filterAt(libcall::StatePoint::BeforeLoad);
    const LPTOP_LEVEL_EXCEPTION_FILTER now = filterAt(libcall::StatePoint::AfterUnload);
    if (now == before)
    {
        report.Check(CheckId::NoFilterLeft, true, L"the filter as it was before the load");
        return;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(reinterpret_cast<void*>(now));
    report.Check(CheckId::NoFilterLeft, false,
                 (now == nullptr ? std::wstring(L"no filter at all (it removed the program's)")
                                 : L"a filter at " + Whereabouts(address, image)) +
                     L" (SetUnhandledExceptionFilter without putting the previous one back: the next crash "
                     L"anywhere in the program runs code that is gone)");
}

} // namespace korvane::tools
