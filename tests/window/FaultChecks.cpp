// A library that faults or hands back a pointer that is not ours: the program shows the exception in
// one message box, keeps Edit2 as it was and works on after OK.
#include "Checks.h"
#include "RemoteWindow.h"
#include "Session.h"
#include "Text.h"
#include "WindowSearch.h"

#include <string>
#include <vector>

#include <windows.h>

namespace wd
{

namespace
{

constexpr int MessageBoxTextId = 0xFFFF;
constexpr int MessageBoxIconId = 1088;

struct FaultCase
{
    const char* what;
    const wchar_t* library;
    bool needsCxxRuntime;
    std::wstring messageStart;
    std::wstring messageEnd;
};

const FaultCase faultCases[] = {
    {"access violation", L"access_violation", false, L"Access violation at address ",
     L" in module 'mySampleLibrary.dll'. Read of address 0000000000000000."},
    {"foreign answer pointer", L"foreign_pointer", false, L"Invalid pointer operation", L"Invalid pointer operation"},
    {"answer pointer inside a block", L"inside_pointer", false, L"Invalid pointer operation",
     L"Invalid pointer operation"},
    {"division by zero", L"divide_by_zero", false, L"Division by zero at address ",
     L" in module 'mySampleLibrary.dll'."},
    {"foreign structured exception", L"raise_seh", false, L"External exception E0000001 at address ", L"."},
    {"C++ exception", L"cxx_throw", true, L"C++ exception in module 'mySampleLibrary.dll': fixture failure",
     L"fixture failure"},
};

// Waits for the press's message box and returns it; none or more than one fail the case.
HWND WaitForOneMessageBox(Report& report, const Session& session)
{
    std::vector<HWND> boxes;
    WaitUntil([&] {
        boxes = VisibleMessageBoxes(session.Process().Id());
        return !boxes.empty() || session.Process().HasEnded();
    });
    if (!report.Equal("visible message boxes after the press", 1, static_cast<long long>(boxes.size())))
        throw DriverError("no single message box to go on with");
    return boxes.front();
}

void CheckMessageBox(Report& report, const Session& session, HWND box, const std::wstring& caption, const FaultCase& c)
{
    report.Equal("message box caption", caption, TextOf(box));
    report.True("message box is owned by the form", GetWindow(box, GW_OWNER) == session.Form());
    const HWND icon = GetDlgItem(box, MessageBoxIconId);
    report.True("message box shows an icon (MB_ICONERROR)", icon != nullptr && Send(icon, STM_GETICON) != 0);
    const HWND textControl = GetDlgItem(box, MessageBoxTextId);
    const std::wstring text = textControl != nullptr ? TextOf(textControl) : std::wstring();
    report.Check("message box text", text.starts_with(c.messageStart) && text.ends_with(c.messageEnd),
                 Quoted(c.messageStart) + "..." + Quoted(c.messageEnd), Quoted(text));
}

// Closes the box with OK and waits until it is gone.
void Dismiss(Report& report, HWND box)
{
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    report.True("the message box closes with OK", WaitUntil([&] { return !IsWindow(box); }));
}

void CheckFaultCase(Report& report, const DriverPaths& paths, const FaultCase& c, int number)
{
    RunCase(report, std::string("fault: ") + c.what, [&] {
        const CaseFolder folder(paths, L"fault-" + std::to_wstring(number));
        const auto korvane = folder.InstallKorvane();
        folder.InstallLibrary(c.library);
        if (c.needsCxxRuntime)
            folder.InstallCxxRuntime();
        Session session({korvane.wstring(), {}, {}});
        session.PostPress();
        const HWND box = WaitForOneMessageBox(report, session);
        CheckMessageBox(report, session, box, L"Korvane", c);
        report.Equal("Edit2 while the box is up", L"Edit2", TextOf(session.Edit2()));
        Dismiss(report, box);
        report.Equal("Edit2 after OK", L"Edit2", TextOf(session.Edit2()));

        // A second box after OK would come up before the thread answers the next press.
        report.True("the library file can be replaced after the fault (it is unloaded)",
                    folder.TryInstallLibrary(L"echo"));
        SetText(session.Edit1(), L"after the fault");
        session.Press();
        report.Equal("message boxes after OK and a good press", 0,
                     static_cast<long long>(VisibleMessageBoxes(session.Process().Id()).size()));
        report.Equal("Edit2 after a good press", L"after the fault", TextOf(session.Edit2()));
        report.Equal("exit code after WM_CLOSE", 0, static_cast<long long>(session.Close().value_or(STILL_ACTIVE)));
    });
}

struct TitleCase
{
    const wchar_t* fileName;
    const wchar_t* caption;
};

// The message box's caption comes from the executable's file name.
const TitleCase titleCases[] = {
    {L"KORVANE.EXE", L"Korvane"},
    {L"my.tool.EXE", L"my"},
    {L"MyApp.Test.exe", L"Myapp"},
};

void CheckTitleCase(Report& report, const DriverPaths& paths, const TitleCase& c, int number)
{
    RunCase(report, "fault caption of " + Narrow(c.fileName), [&] {
        const CaseFolder folder(paths, L"title-" + std::to_wstring(number));
        const auto korvane = folder.InstallKorvane(c.fileName);
        folder.InstallLibrary(L"access_violation");
        Session session({korvane.wstring(), {}, {}});
        session.PostPress();
        const HWND box = WaitForOneMessageBox(report, session);
        report.Equal("message box caption", c.caption, TextOf(box));
        Dismiss(report, box);
        report.Equal("exit code after WM_CLOSE", 0, static_cast<long long>(session.Close().value_or(STILL_ACTIVE)));
    });
}

} // namespace

void CheckFaults(Report& report, const DriverPaths& paths)
{
    int number = 0;
    for (const FaultCase& c : faultCases)
        CheckFaultCase(report, paths, c, ++number);
    number = 0;
    for (const TitleCase& c : titleCases)
        CheckTitleCase(report, paths, c, ++number);
}

} // namespace wd
