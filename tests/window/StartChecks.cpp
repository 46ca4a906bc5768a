// The window shown as the process was started, and the process's end when the window closes.
#include "tests/window/Checks.h"
#include "tests/window/RemoteWindow.h"
#include "tests/window/Session.h"
#include "tests/window/Text.h"
#include "tests/window/WindowSearch.h"

#include <optional>

#include <windows.h>

namespace korvane::tests::window
{

namespace
{

// One way to start the program and the window state that must come of it.
struct ShowCase
{
    const char* what;
    // Empty means that no show command is given, which is a different start from an explicit
    // SW_SHOWNORMAL.
    std::optional<WORD> showCommand;
    bool maximised;
    bool minimised;
    bool activated;
};

// Only the last row expects an inactive form, because SW_SHOWMINNOACTIVE minimises without
// activating.
const ShowCase showCases[] = {
    {"started plainly", std::nullopt, false, false, true},
    {"started with SW_SHOWNORMAL", WORD{SW_SHOWNORMAL}, false, false, true},
    {"started with SW_SHOWMAXIMIZED", WORD{SW_SHOWMAXIMIZED}, true, false, true},
    {"started with SW_SHOWMINNOACTIVE", WORD{SW_SHOWMINNOACTIVE}, false, true, false},
};

std::string YesNo(bool value)
{
    return value ? "yes" : "no";
}

void CheckShowCase(Report& report, const DriverPaths& paths, const ShowCase& c, int number)
{
    // The number goes into the folder name, so row number 2 works with show-2.
    const CaseStart start{std::string("show: ") + c.what, L"show-" + std::to_wstring(number), L"sample", c.showCommand};
    RunStartedCase(report, paths, start, [&](Session& session, const CaseFolder&) {
        const HWND form = session.Form();
        // IsZoomed and IsIconic return a BOOL in which any nonzero value means true, so it is
        // reduced to a bool before it is compared.
        report.Check("maximised (IsZoomed)", (IsZoomed(form) != FALSE) == c.maximised, YesNo(c.maximised),
                     YesNo(IsZoomed(form)));
        report.Check("minimised (IsIconic)", (IsIconic(form) != FALSE) == c.minimised, YesNo(c.minimised),
                     YesNo(IsIconic(form)));
        if (c.activated)
        {
            report.True("the form is its thread's active window", ActiveOf(form) == form);
        }
        else
        {
            // Active is a state within one thread and foreground one of the whole desktop, so the
            // two are checked separately.
            report.True("the form is not its thread's active window", ActiveOf(form) != form);
            report.True("the form is not the foreground window", GetForegroundWindow() != form);
        }
        // Whatever the show state, the window works.
        session.Press();
        // Press has returned only after the click was handled, so Edit2 can be read without
        // another wait.
        report.Equal("Edit2 after a press", L"1tidE", TextOf(session.Edit2()));
    });
}

// One message that asks the form to close, with the wParam it needs.
struct CloseCase
{
    const char* what;
    UINT message;
    WPARAM wParam;
};

// SC_CLOSE is what the title bar's button sends; the default window procedure turns it into
// WM_CLOSE, so the second row takes the longer way to the same message.
const CloseCase closeCases[] = {
    {"WM_CLOSE", WM_CLOSE, 0},
    {"the close button (SC_CLOSE)", WM_SYSCOMMAND, SC_CLOSE},
};

void CheckCloseCase(Report& report, const DriverPaths& paths, const CloseCase& c, int number)
{
    RunCase(report, std::string("close: ") + c.what, [&] {
        const CaseFolder folder(paths, L"close-" + std::to_wstring(number));
        Session session = StartInFolder(folder, L"sample");
        // The press makes this the exit of a program that has done its work once, not of an idle
        // one.
        session.Press();
        // Posted, so the driver does not wait for an answer from a window that is being destroyed.
        PostMessageW(session.Form(), c.message, c.wParam, 0);
        const auto exitCode = session.Process().WaitForExit(Patience);
        report.True("the process ends", exitCode.has_value());
        // With no exit code, STILL_ACTIVE (259) takes its place, so a process that does not end
        // fails this check too and cannot pass as 0.
        report.Equal("exit code", 0, static_cast<long long>(exitCode.value_or(STILL_ACTIVE)));
    });
}

} // namespace

void CheckStartAndClose(Report& report, const DriverPaths& paths)
{
    CheckEachCase(showCases, [&](const ShowCase& c, int number) { CheckShowCase(report, paths, c, number); });
    CheckEachCase(closeCases, [&](const CloseCase& c, int number) { CheckCloseCase(report, paths, c, number); });
}

} // namespace korvane::tests::window
