#pragma once
// The groups of checks of the window, each a table of cases where that is natural. Every case starts
// its own copy of Korvane.exe in a folder of its own.

#include "CaseFolder.h"
#include "Report.h"

namespace wd
{

// Captions, texts, kinds, places and sizes of the form and its controls, the font, the tab order;
// at 96 dpi or, with the user's setting changed for the time of the case, at another dpi.
void CheckLayout(Report& report, const DriverPaths& paths, int dpi);

// Presses and their answers, typed Enter and Escape, the library looked for beside the program only.
void CheckPresses(Report& report, const DriverPaths& paths);

// A library that fails: one message box, the window works on.
void CheckFaults(Report& report, const DriverPaths& paths);

// Show state at start-up and the exit code after closing.
void CheckStartAndClose(Report& report, const DriverPaths& paths);

// Runs one case: a DriverError ends it with one FAIL line instead of ending the driver.
template <typename Body> void RunCase(Report& report, std::string name, Body&& body);

} // namespace wd

#include "DriverError.h"

template <typename Body> void wd::RunCase(Report& report, std::string name, Body&& body)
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
