// What a library can leave behind on the program's one thread, and the program takes back: the
// thread's DPI awareness, the process's unhandled-exception filter, a quit message; and a main window
// that the library destroyed, after which the program ends as if it had been closed.
#include "tests/window/Checks.h"
#include "tests/window/RemoteWindow.h"
#include "tests/window/Session.h"
#include "tests/window/WindowSearch.h"

#include <string>

#include <windows.h>

namespace korvane::tests::window
{
namespace
{

// How long a program that was going to end because of a stray quit message took to do so, measured
// at about 340 ms after the press; the case waits well beyond that.
constexpr DWORD QuitGrace = 2000;

// The box that reports the library's fault is made with the thread's awareness as the library left
// it unless the program put its own back: DPI-unaware, it would be too small, or stretched and blurred.
void CheckDpiAwareness(Report& report, const DriverPaths& paths)
{
    const CaseStart start{"DPI awareness after a library switched it and faulted", L"leftover-dpi",
                          L"thread_dpi_unaware_fault"};
    RunStartedCase(report, paths, start, [&](Session& session, const CaseFolder&) {
        session.PostPress();
        const HWND box = WaitForOneMessageBox(report, session);
        const DPI_AWARENESS formAwareness =
            GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(session.Form()));
        const DPI_AWARENESS boxAwareness = GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(box));
        report.Equal("the form's DPI awareness (per monitor)", DPI_AWARENESS_PER_MONITOR_AWARE, formAwareness);
        report.Equal("the report box's DPI awareness, the form's", formAwareness, boxAwareness);
        Dismiss(report, box);
    });
}

// The fixture answers whether the filter it finds is the one it set at its last load.
void CheckExceptionFilter(Report& report, const DriverPaths& paths)
{
    const CaseStart start{"unhandled-exception filter after a library set its own", L"leftover-filter",
                          L"sets_exception_filter"};
    RunStartedCase(report, paths, start, [&](Session& session, const CaseFolder&) {
        session.Press();
        report.Equal("Edit2 after the first press", L"not left", TextOf(session.Edit2()));
        session.Press();
        report.Equal("Edit2 after the second press: the filter is the program's again", L"not left",
                     TextOf(session.Edit2()));
    });
}

void CheckQuitMessage(Report& report, const DriverPaths& paths)
{
    const CaseStart start{"a quit message the library posted", L"leftover-quit", L"posts_quit"};
    RunStartedCase(report, paths, start, [&](Session& session, const CaseFolder& folder) {
        session.Press();
        report.Equal("Edit2 after the press", L"Edit1", TextOf(session.Edit2()));
        report.True("the program goes on after the press", !session.Process().WaitForExit(QuitGrace).has_value());
        report.True("the library file can be replaced (it is unloaded)", folder.TryInstallLibrary(L"echo"));
        SetText(session.Edit1(), L"after the quit");
        session.Press();
        report.Equal("Edit2 after the next press", L"after the quit", TextOf(session.Edit2()));
        CheckNoMessageBoxes(report, session);
    });
}

// The library destroys the main window during the call: nothing is written into the window that is
// gone, no box reports that, and the program ends with exit code 0 as if the window had been closed.
void CheckDestroyedWindow(Report& report, const DriverPaths& paths)
{
    RunCase(report, "the main window destroyed by the library", [&] {
        const CaseFolder folder(paths, L"leftover-destroyed");
        Session session = StartInFolder(folder, L"destroys_window");
        session.PostPress();
        bool sawBox = false;
        WaitUntil([&] {
            sawBox = sawBox || !VisibleMessageBoxes(session.Process().Id()).empty();
            return sawBox || session.Process().HasEnded();
        });
        report.True("no message box came up", !sawBox);
        report.Equal("exit code", 0,
                     static_cast<long long>(session.Process().WaitForExit(Patience).value_or(STILL_ACTIVE)));
    });
}

} // namespace

void CheckLeftovers(Report& report, const DriverPaths& paths)
{
    CheckDpiAwareness(report, paths);
    CheckExceptionFilter(report, paths);
    CheckQuitMessage(report, paths);
    CheckDestroyedWindow(report, paths);
}

} // namespace korvane::tests::window
