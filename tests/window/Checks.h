#pragma once
// The groups of checks of the window, each a table of cases where that is natural, and the steps
// their cases share. Every case starts its own copy of Korvane.exe in a folder of its own.

#include "tests/window/CaseFolder.h"
#include "tests/window/DriverError.h"
#include "tests/window/Report.h"
#include "tests/window/Session.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <windows.h>

namespace korvane::tests::window
{

// Captions, texts, kinds, places and sizes of the form and its controls, the font, the tab order;
// at 96 dpi or, with the user's setting changed for the time of the case, at another dpi.
void CheckLayout(Report& report, const DriverPaths& paths, int dpi);

// Presses and their answers, typed Enter and Escape, the library looked for beside the program only.
void CheckPresses(Report& report, const DriverPaths& paths);

// A library that fails: one message box, the window works on.
void CheckFaults(Report& report, const DriverPaths& paths);

// What a library leaves behind on the program's thread: its DPI awareness, the process's
// unhandled-exception filter, a quit message, a window it destroyed; and each thing of the leftover
// fixtures' that could call into it after its unload or that belongs to the program.
void CheckLeftovers(Report& report, const DriverPaths& paths);

// Show state at start-up and the exit code after closing.
void CheckStartAndClose(Report& report, const DriverPaths& paths);

// Runs one case: a DriverError ends it with one FAIL line instead of ending the driver.
template <typename Body> void RunCase(Report& report, std::string name, Body&& body)
{
    report.BeginCase(std::move(name));
    try
    {
        body();
    }
    catch (const DriverError& error)
    {
        report.Check("the case ran to its end", false, "no failure", error.what());
    }
    catch (const std::exception& error)
    {
        report.Check("the case ran to its end", false, "no failure", error.what());
    }
}

// The usual start of a case: a fresh Korvane.exe in the case's folder with `library` installed
// beside it (as DriverPaths::Library names it), started there; returns once its window is up.
// With `watchUnloadedCode` it runs under the driver's debugger (UnloadedCodeWatch.h).
Session StartInFolder(const CaseFolder& folder, std::wstring_view library, std::optional<WORD> showCommand = {},
                      bool watchUnloadedCode = false);

// The usual end of a case: WM_CLOSE ends the program with exit code 0.
void CheckExitCodeAfterClose(Report& report, Session& session);

// Waits for the press's message box and returns it; none or more than one fail the case.
HWND WaitForOneMessageBox(Report& report, const Session& session);

// Closes a message box with OK and waits until it is gone.
void Dismiss(Report& report, HWND box);

// No message box of the program is up.
void CheckNoMessageBoxes(Report& report, const Session& session, std::string_view what = "message boxes");

// A case's name, and where it starts its copy of Korvane.exe, with which library and how shown.
struct CaseStart
{
    std::string name;
    std::wstring folder;  // the case's folder, one of its own below DriverPaths::cases
    std::wstring library; // installed as mySampleLibrary.dll, as DriverPaths::Library names it; empty: none
    std::optional<WORD> showCommand = {};
};

// The usual case: a fresh Korvane.exe started as `start` says, `body(session, folder)` run on its
// window, and then WM_CLOSE must end the program with exit code 0.
template <typename Body>
void RunStartedCase(Report& report, const DriverPaths& paths, const CaseStart& start, Body&& body)
{
    RunCase(report, start.name, [&] {
        const CaseFolder folder(paths, start.folder);
        Session session = StartInFolder(folder, start.library, start.showCommand);
        body(session, folder);
        CheckExitCodeAfterClose(report, session);
    });
}

// Runs `check(case, number)` for each case of a table, numbered from 1: the number names the case's
// folder.
template <typename Case, std::size_t Count, typename Check>
void CheckEachCase(const Case (&cases)[Count], Check&& check)
{
    int number = 0;
    for (const Case& c : cases)
        check(c, ++number);
}

} // namespace korvane::tests::window
