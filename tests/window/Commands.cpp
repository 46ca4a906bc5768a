/*
 * Runs one command of the driver and turns its outcome into an exit code. PressCommand starts a
 * program of its own, sets the input, presses, compares the answer and closes it. WindowCommand
 * works on a form that is already running, so several calls can act on the same window with real
 * input sent in between. Both do their work inside RunCase, which turns a DriverError from any
 * step into a recorded failure.
 */
#include "tests/window/Commands.h"

#include "tests/window/CaseFolder.h"
#include "tests/window/Checks.h"
#include "tests/window/RemoteWindow.h"
#include "tests/window/Report.h"
#include "tests/window/Session.h"
#include "tests/window/Text.h"
#include "tests/window/WindowSearch.h"

#include <cstdio>

#include <windows.h>

namespace korvane::tests::window
{

namespace
{

void PrintLine(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    // Flushed at once, so that a script reading the output through a pipe gets each line as it is
    // printed.
    std::fflush(stdout);
}

// How long an expectation waits for input that xdotool has sent to arrive.
constexpr DWORD RealInputPatience = 10000;

int IdOf(const std::wstring& name)
{
    // 0 stands for an unknown name, which ControlNamed turns into an error.
    return name == L"Edit1" ? ui::Edit1Id : name == L"Edit2" ? ui::Edit2Id : name == L"Button1" ? ui::Button1Id : 0;
}

HWND ControlNamed(HWND form, const std::wstring& name)
{
    const HWND control = IdOf(name) != 0 ? ChildWithId(form, IdOf(name)) : nullptr;
    if (control == nullptr)
        throw DriverError("no control " + ToUtf8(name));
    return control;
}

std::string NameOfControl(HWND form, HWND control)
{
    for (const wchar_t* name : {L"Edit1", L"Edit2", L"Button1"})
    {
        // The null test comes first: a child that is missing would otherwise compare equal to a
        // focus that is absent.
        if (control != nullptr && ChildWithId(form, IdOf(name)) == control)
            return ToUtf8(name);
    }
    return control == nullptr ? "nothing" : "a window of class " + ToUtf8(ClassOf(control));
}

std::string CentreOf(HWND window)
{
    RECT rect{};
    GetWindowRect(window, &rect);
    // In screen coordinates, with the half cut off: edges at 100 and 175 give 137.
    return std::to_string((rect.left + rect.right) / 2) + " " + std::to_string((rect.top + rect.bottom) / 2);
}

} // namespace

int PressCommand(const std::vector<std::wstring>& arguments)
{
    Report report;
    if (arguments.size() != 3)
    {
        PrintLine("usage: WindowDriver press <folder-with-Korvane.exe> <input> <expected-Edit2>");
        return 2;
    }
    const auto folder = PathFromArgument(arguments[0]);
    const std::wstring input = DecodeEscapes(arguments[1]);
    const std::wstring expected = DecodeEscapes(arguments[2]);
    RunCase(report, "press " + Quoted(input), [&] {
        Session session({(folder / L"Korvane.exe").wstring(), folder.wstring(), {}});
        SetText(session.Edit1(), input);
        session.Press();
        report.Equal("Edit2 after the press", expected, TextOf(session.Edit2()));
        CheckExitCodeAfterClose(report, session);
    });
    return report.Finish();
}

int WindowCommand(const std::wstring& command, const std::vector<std::wstring>& arguments)
{
    Report report;
    // Stands until a command has run: an unknown command or a wrong number of arguments leaves it
    // at 2.
    int result = 2;
    RunCase(report, ToUtf8(command), [&] {
        const HWND form = Session::FindRunningForm();
        if (command == L"wait-window")
        {
            // Nothing more to do here: FindRunningForm has already returned.
            result = 0;
        }
        else if (command == L"read-edit2")
        {
            PrintLine(ToUtf8(TextOf(ControlNamed(form, L"Edit2"))));
            result = 0;
        }
        else if (command == L"expect-text" && arguments.size() == 2)
        {
            // Real input reaches the window some time after xdotool returns: wait for the text.
            const HWND control = ControlNamed(form, arguments[0]);
            const std::wstring expected = DecodeEscapes(arguments[1]);
            // The outcome of the wait is ignored: the text is read again for the check, so after a
            // timeout the report shows what the control holds by then.
            WaitUntil([&] { return TextOf(control) == expected; }, RealInputPatience);
            result = report.Equal(ToUtf8(arguments[0]) + "'s text", expected, TextOf(control)) ? 0 : 1;
        }
        else if (command == L"expect-focus" && arguments.size() == 1)
        {
            const HWND expected = ControlNamed(form, arguments[0]);
            WaitUntil([&] { return FocusOf(form) == expected; }, RealInputPatience);
            // Read once more and kept, so that the comparison and the name in the report speak of
            // the same control.
            const HWND focus = FocusOf(form);
            result =
                report.Check("focused control", focus == expected, ToUtf8(arguments[0]), NameOfControl(form, focus))
                    ? 0
                    : 1;
        }
        else if (command == L"locate")
        {
            for (const wchar_t* name : {L"Edit1", L"Edit2", L"Button1"})
                PrintLine(ToUtf8(name) + " " + CentreOf(ControlNamed(form, name)));
            RECT rect{};
            GetWindowRect(form, &rect);
            PrintLine("Form " + std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
                      std::to_string(rect.right - rect.left) + " " + std::to_string(rect.bottom - rect.top));
            result = 0;
        }
        else if (command == L"close")
        {
            // Only posts the message: the command returns without waiting for the program to end.
            PostMessageW(form, WM_CLOSE, 0, 0);
            result = 0;
        }
        else
        {
            PrintLine("unknown command or wrong arguments: " + ToUtf8(command));
        }
    });
    // A recorded failure wins over `result`: a DriverError thrown before a command has set it
    // leaves it at 2, yet 1 is returned.
    return report.Failures() != 0 ? 1 : result;
}

} // namespace korvane::tests::window
