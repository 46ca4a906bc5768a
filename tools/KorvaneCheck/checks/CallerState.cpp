#include "tools/KorvaneCheck/checks/CallerState.h"

#include "runtime/guard/ThreadDpiAwareness.h"
#include "tools/KorvaneCheck/checks/LeftBehind.h"
#include "tools/KorvaneCheck/checks/Leftovers.h"
#include "tools/KorvaneCheck/checks/StepStates.h"
#include "tools/KorvaneCheck/shared/ConsoleText.h"
#include "tools/KorvaneCheck/shared/CheckReport.h"

#include <algorithm>
#include <string>
#include <vector>

namespace korvane::tools
{

void TakeProgramThreadSettings() noexcept
{
    // Restore applies the awareness that Of describes. On a thread that was already DPI-unaware, a
    // library that makes it so would change nothing and pass unnoticed. The error mode stays as it
    // is.
    runtime::ThreadDpiAwareness::Of(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2).Restore();
}

namespace
{

// "GetMyText left the thread's locale changed from 0409 (en-US) to 0415 (pl-PL)" for each setting of
// `Settings` (the thread's or the process's) that a step left changed.
template <typename Settings>
std::vector<std::wstring> ChangesLeft(const StepStates& states, Settings libcall::CallerState::*settings)
{
    std::vector<std::wstring> left;
    for (const StepStates::Span& span : StepStates::Spans)
    {
        const libcall::CallerState* const from = states.At(span.from);
        const libcall::CallerState* const to = states.At(span.to);
        if (from == nullptr || to == nullptr)
            continue;
        for (const libcall::StateChange& change : (from->*settings).ChangesTo(to->*settings))
            left.push_back(std::wstring(span.who) + L" left " + std::wstring(change.what) + L" changed from " +
                           change.before + L" to " + change.after);
    }
    return left;
}

void ReportChanges(CheckId check, std::vector<std::wstring> left, const std::vector<libcall::Leftover>& leftovers,
                   std::wstring_view why, CheckReport& report)
{
    // A change the system shows and one only its call showed (the UI language under Wine) are one.
    const bool languageSeen = std::any_of(left.begin(), left.end(), [](const std::wstring& line) {
        return line.find(L"UI language changed") != std::wstring::npos;
    });
    for (const libcall::Leftover& leftover : leftovers)
        if (CheckOf(leftover.kind) == check && !(languageSeen && leftover.kind == libcall::LeftoverKind::UiLanguage))
            left.push_back(LeftoverLine(leftover));
    if (left.empty())
    {
        report.Check(check, true, L"them unchanged");
        return;
    }
    report.Check(check, false, Enumeration(left) + L" (" + std::wstring(why) + L")");
}

} // namespace

void CheckThreadSettings(const StepStates& states, const std::vector<libcall::Leftover>& leftovers, CheckReport& report)
{
    ReportChanges(CheckId::ThreadSettings, ChangesLeft(states, &libcall::CallerState::thread), leftovers,
                  L"they belong to the calling thread, Korvane's window thread: a window made later on it comes out at "
                  L"the wrong size, system error boxes show or stay away, texts come out in another language, the "
                  L"window answers late; Korvane puts them back after each press",
                  report);
}

void CheckProcessSettings(const StepStates& states, const std::vector<libcall::Leftover>& leftovers,
                          CheckReport& report)
{
    ReportChanges(CheckId::ProcessSettings, ChangesLeft(states, &libcall::CallerState::process), leftovers,
                  L"they belong to the whole program: a folder added to the library search lets the next press load "
                  L"its library from there; Korvane puts them back after each press",
                  report);
}

void CheckNoQuitPosted(CheckReport& report)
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

void CheckFilterLeft(const StepStates& states, const LibraryImage& image, CheckReport& report)
{
    const auto filterAt = [&](libcall::StatePoint point) { return states.At(point)->unhandledFilter.Filter(); };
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
