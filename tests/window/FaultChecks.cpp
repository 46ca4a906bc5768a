// A library that faults or hands back a pointer that is not ours: the program shows the exception in
// one message box, keeps Edit2 as it was and works on after OK.
#include "runtime/errors/Errors.h"
#include "runtime/errors/LibraryFaultText.h"
#include "tests/window/Checks.h"
#include "tests/window/RemoteWindow.h"
#include "tests/window/Session.h"
#include "tests/window/Text.h"
#include "tests/window/WindowSearch.h"

#include <string>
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
    // The box's text: the whole of it where it is the same at every run, else words it must hold (an
    // address between them differs from run to run). The wording itself is LibraryFaultTextTest's.
    std::wstring whole;
    std::vector<std::wstring> holds;
};

const std::wstring library = L"mySampleLibrary.dll";

// The box names the library and says in the table's words what it did.
FaultCase Fault(const char* what, const wchar_t* fixture, DWORD code)
{
    return {what, fixture, false, {}, {library, std::wstring(runtime::FaultWords(code))}};
}

// The memory manager's refusal first, then which library.
FaultCase Refused(const char* what, const wchar_t* fixture)
{
    return {what, fixture, false, {}, {std::wstring(runtime::InvalidPointer::InvalidPointerText) + L"\n\n", library}};
}

const FaultCase faultCases[] = {
    Fault("access violation", L"access_violation", EXCEPTION_ACCESS_VIOLATION),
    Refused("foreign answer pointer", L"foreign_pointer"),
    Refused("answer pointer inside a block", L"inside_pointer"),
    Fault("division by zero", L"divide_by_zero", EXCEPTION_INT_DIVIDE_BY_ZERO),
    Fault("foreign structured exception", L"raise_seh", 0xE0000001),
    // Carries no address: the whole text.
    {"C++ exception", L"cxx_throw", true, runtime::LibraryCxxExceptionMessage(library, L"fixture failure", true), {}},
};

std::string Expectation(const FaultCase& c)
{
    if (!c.whole.empty())
        return Quoted(c.whole);
    std::string holds = "a text holding";
    for (const std::wstring& part : c.holds)
    {
        holds += ' ';
        holds += Quoted(part);
    }
    return holds;
}

bool Matches(const FaultCase& c, const std::wstring& text)
{
    if (!c.whole.empty())
        return text == c.whole;
    for (const std::wstring& part : c.holds)
        if (text.find(part) == std::wstring::npos)
            return false;
    return true;
}

void CheckMessageBox(Report& report, const Session& session, HWND box, const std::wstring& caption, const FaultCase& c)
{
    report.Equal("message box caption", caption, TextOf(box));
    report.True("message box is owned by the form", GetWindow(box, GW_OWNER) == session.Form());
    const HWND icon = GetDlgItem(box, MessageBoxIconId);
    report.True("message box shows an icon (MB_ICONERROR)", icon != nullptr && Send(icon, STM_GETICON) != 0);
    const HWND textControl = GetDlgItem(box, MessageBoxTextId);
    const std::wstring text = textControl != nullptr ? TextOf(textControl) : std::wstring();
    report.Check("message box text", Matches(c, text), Expectation(c), Quoted(text));
}

void CheckFaultCase(Report& report, const DriverPaths& paths, const FaultCase& c, int number)
{
    const CaseStart start{std::string("fault: ") + c.what, L"fault-" + std::to_wstring(number), c.library};
    RunStartedCase(report, paths, start, [&](Session& session, const CaseFolder& folder) {
        // The library is loaded at the press, so its run time may come after the start.
        if (c.needsCxxRuntime)
            folder.InstallCxxRuntime();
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
    });
}

// A library that leaves the processor's floating-point exceptions unmasked, in GetMyText or its
// DllMain, returning or faulting: the next library computes on the program's own settings again, so
// its division by zero gives infinity instead of a fault.
void CheckFloatingPointCase(Report& report, const DriverPaths& paths, const wchar_t* library, bool faults, int number)
{
    const CaseStart start{"floating-point settings after " + ToUtf8(library), L"float-" + std::to_wstring(number),
                          library};
    RunStartedCase(report, paths, start, [&](Session& session, const CaseFolder& folder) {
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
    CheckEachCase(faultCases, [&](const FaultCase& c, int number) { CheckFaultCase(report, paths, c, number); });
    CheckFloatingPointCase(report, paths, L"fp_change_return", false, 1);
    CheckFloatingPointCase(report, paths, L"fp_change_fault", true, 2);
    CheckFloatingPointCase(report, paths, L"fp_change_attach", false, 3);
    CheckEachCase(titleCases, [&](const TitleCase& c, int number) { CheckTitleCase(report, paths, c, number); });
}

} // namespace korvane::tests::window
