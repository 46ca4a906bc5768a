// A library that faults or hands back a pointer that is not ours: the program shows the exception in
// one message box, keeps Edit2 as it was and works on after OK.
#include "tests/window/Checks.h"
#include "tests/window/RemoteWindow.h"
#include "tests/window/Session.h"
#include "tests/window/Text.h"
#include "tests/window/WindowSearch.h"

#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace korvane::tests::window
{

namespace
{

struct FaultCase
{
    const char* what;
    const wchar_t* library;
    bool needsCxxRuntime;
    // The message box's text starts and ends so; what lies between (an address) differs from run to run.
    std::wstring messageStart;
    std::wstring messageEnd;
};

// The first paragraph of the report of a broken library: which library, what it did in plain words,
// and that the program goes on without it.
std::wstring LibraryBroke(std::wstring_view whatItDid)
{
    return L"The library mySampleLibrary.dll " + std::wstring(whatItDid) +
           L". Korvane has unloaded the library and goes on working.";
}

// The report of a structured exception up to the address of the instruction that raised it.
std::wstring FaultUpToAddress(std::wstring_view whatItDid, std::wstring_view code)
{
    return LibraryBroke(whatItDid) + L"\n\nDetails: exception " + std::wstring(code) + L" at address ";
}

const FaultCase faultCases[] = {
    {"access violation", L"access_violation", false,
     FaultUpToAddress(L"read or wrote memory it may not touch", L"C0000005"),
     L" in mySampleLibrary.dll; read of address 0000000000000000."},
    // The memory manager's refusal first, then which library; the address and the reason differ.
    {"foreign answer pointer", L"foreign_pointer", false,
     L"Invalid pointer operation\n\nThe library mySampleLibrary.dll ", L"."},
    {"answer pointer inside a block", L"inside_pointer", false,
     L"Invalid pointer operation\n\nThe library mySampleLibrary.dll ", L"."},
    {"division by zero", L"divide_by_zero", false, FaultUpToAddress(L"divided by zero", L"C0000094"),
     L" in mySampleLibrary.dll."},
    // Raised by RaiseException, whose module differs between systems: only the end of the sentence.
    {"foreign structured exception", L"raise_seh", false,
     FaultUpToAddress(L"raised a structured exception the program does not know", L"E0000001"), L"."},
    // Carries no address: the whole text.
    {"C++ exception", L"cxx_throw", true, LibraryBroke(L"raised the C++ exception \"fixture failure\""),
     LibraryBroke(L"raised the C++ exception \"fixture failure\"")},
};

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

void CheckFaultCase(Report& report, const DriverPaths& paths, const FaultCase& c, int number)
{
    RunCase(report, std::string("fault: ") + c.what, [&] {
        const CaseFolder folder(paths, L"fault-" + std::to_wstring(number));
        if (c.needsCxxRuntime)
            folder.InstallCxxRuntime();
        Session session = StartInFolder(folder, c.library);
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
        CheckNoMessageBoxes(report, session, "message boxes after OK and a good press");
        report.Equal("Edit2 after a good press", L"after the fault", TextOf(session.Edit2()));
        CheckExitCodeAfterClose(report, session);
    });
}

// A library that leaves the processor's floating-point exceptions unmasked, in GetMyText or its
// DllMain, returning or faulting: the next library computes on the program's own settings again, so
// its division by zero gives infinity instead of a fault.
void CheckFloatingPointCase(Report& report, const DriverPaths& paths, const wchar_t* library, bool faults, int number)
{
    RunCase(report, "floating-point settings after " + ToUtf8(library), [&] {
        const CaseFolder folder(paths, L"float-" + std::to_wstring(number));
        Session session = StartInFolder(folder, library);
        if (faults)
        {
            session.PostPress();
            Dismiss(report, WaitForOneMessageBox(report, session));
        }
        else
        {
            session.Press();
            report.Equal("Edit2 after the press", L"Edit1", TextOf(session.Edit2()));
        }
        report.True("the library file can be replaced (it is unloaded)", folder.TryInstallLibrary(L"fp_compute"));
        session.Press();
        CheckNoMessageBoxes(report, session, "message boxes after a library divided by zero in floating point");
        report.Equal("Edit2 after 1.0/0.0 in the next library", L"inf", TextOf(session.Edit2()));
        CheckExitCodeAfterClose(report, session);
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
    RunCase(report, "fault caption of " + ToUtf8(c.fileName), [&] {
        const CaseFolder folder(paths, L"title-" + std::to_wstring(number));
        const auto korvane = folder.InstallKorvane(c.fileName);
        folder.InstallLibrary(L"access_violation");
        Session session({korvane.wstring(), {}, {}});
        session.PostPress();
        const HWND box = WaitForOneMessageBox(report, session);
        report.Equal("message box caption", c.caption, TextOf(box));
        Dismiss(report, box);
        CheckExitCodeAfterClose(report, session);
    });
}

} // namespace

void CheckFaults(Report& report, const DriverPaths& paths)
{
    int number = 0;
    for (const FaultCase& c : faultCases)
        CheckFaultCase(report, paths, c, ++number);
    CheckFloatingPointCase(report, paths, L"fp_change_return", false, 1);
    CheckFloatingPointCase(report, paths, L"fp_change_fault", true, 2);
    CheckFloatingPointCase(report, paths, L"fp_change_attach", false, 3);
    number = 0;
    for (const TitleCase& c : titleCases)
        CheckTitleCase(report, paths, c, ++number);
}

} // namespace korvane::tests::window
