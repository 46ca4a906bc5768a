// What a library can leave behind on the program's one thread, and the program takes back: the
// thread's DPI awareness, the process's unhandled-exception filter, a quit message; and a main window
// that the library destroyed, after which the program ends as if it had been closed.
#include "tests/window/Checks.h"
#include "tests/window/RemoteWindow.h"
#include "tests/window/Session.h"
#include "tests/window/WindowSearch.h"

#include "runtime/errors/Errors.h"
#include "runtime/errors/LibraryFaultText.h"
#include "tests/window/Text.h"

#include <algorithm>
#include <string>
#include <vector>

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

// A library that leaves something behind (tests/fixtures/leftovers): `reportsState` when it answers
// with a piece of the thread's state as it found it (which the next press must find the same), an
// echo otherwise.
struct LeftBehind
{
    const wchar_t* fixture;
    bool reportsState;
};

constexpr LeftBehind leftBehind[] = {
    {L"leaves_edit_procedure", false},
    {L"leaves_form_procedure", false},
    {L"leaves_class_procedure", false},
    {L"leaves_window_class", false},
    {L"leaves_window_disabled", false},
    {L"leaves_timer_window", false},
    {L"leaves_capture_window", false},
    {L"leaves_thread_timer", false},
    {L"leaves_message_hook", false},
    {L"leaves_module_hook", false},
    {L"leaves_winevent_hook", false},
    {L"leaves_queued_call", false},
    {L"leaves_reply_callback", false},
    {L"leaves_queue_timer", false},
    {L"leaves_pool_timer", false},
    {L"leaves_pool_wait", false},
    {L"leaves_registered_wait", false},
    {L"leaves_running_callback", false},
    {L"leaves_fiber_slot", false},
    {L"leaves_thread_slot", false},
    {L"leaves_console", false},
    {L"leaves_com_apartment", true},
    {L"leaves_locale", true},
    {L"leaves_ui_language", true},
    {L"leaves_priority", true},
    {L"leaves_affinity", true},
    {L"leaves_error_mode", true},
    {L"leaves_current_directory", true},
    {L"leaves_dll_directory", true},
    {L"leaves_critical_section", false},
    {L"leaves_loaded_module", false},
    {L"leaves_held_lock", false},
    {L"leaves_process_error_mode", true},
    {L"leaves_legacy_hook", false},
    {L"leaves_looked_up_timer", false},
    {L"leaves_ordinal_hook", false},
    {L"leaves_wait_ex", false},
    {L"leaves_ntdll_timer", false},
    {L"leaves_nt_queued_call", false},
    {L"leaves_dialog", false},
    {L"leaves_edit1_procedure", false},
    {L"leaves_static_class", false},
    {L"leaves_thread_scheduling", true},
    {L"leaves_detach_apartment", false},
    {L"leaves_looked_up_subclass", false},
    {L"leaves_waitable_timer", false},
    {L"leaves_detach_queue_timer", false},
    {L"leaves_walked_hook", false},
    {L"leaves_walked_ctrl_handler", false},
    {L"leaves_ntdll_fiber_slot", false},
    {L"leaves_walked_subclass", false},
};

// Long enough for what the fixtures leave to come due (their timers fire after 20 to 100 ms).
constexpr DWORD ComingDue = 400;

std::string ClassesOf(const std::vector<HWND>& windows)
{
    std::string classes;
    for (const HWND window : windows)
        classes += (classes.empty() ? "" : ", ") + ToUtf8(ClassOf(window));
    return classes;
}

// Korvane keeps working with nothing of the library's left: it answers, shows no box, keeps its
// windows as they were, lets the library file be replaced, answers from the new one, and exits with 0;
// its thread is as it was (the state fixtures answer the same twice); and the debugger saw no call into
// the library after its unload, not even one that something caught.
void CheckLeftBehind(Report& report, const DriverPaths& paths, const LeftBehind& c, int number)
{
    RunCase(report, "left behind by " + ToUtf8(c.fixture), [&] {
        const CaseFolder folder(paths, L"left-" + std::to_wstring(number));
        Session session = StartInFolder(folder, c.fixture, {}, true);
        const std::vector<HWND> windowsBefore = TopLevelWindowsOf(session.Process().Id());
        session.Press();
        const std::wstring first = TextOf(session.Edit2());
        if (!c.reportsState)
            report.Equal("Edit2 after the press", L"Edit1", first);
        Sleep(ComingDue);
        session.Press();
        report.Equal("Edit2 after a second press: the thread as the first found it", first, TextOf(session.Edit2()));
        report.True("the library file can be replaced (it is unloaded)", folder.TryInstallLibrary(L"echo"));
        SetText(session.Edit1(), L"next");
        session.Press();
        report.Equal("Edit2 after a press with another library", L"next", TextOf(session.Edit2()));
        Sleep(ComingDue);
        session.Flush();
        CheckNoMessageBoxes(report, session);
        report.True("the form takes input", IsWindowEnabled(session.Form()) != FALSE);
        GUITHREADINFO thread{};
        thread.cbSize = sizeof thread;
        GetGUIThreadInfo(GetWindowThreadProcessId(session.Form(), nullptr), &thread);
        report.True("no window holds the mouse", thread.hwndCapture == nullptr);
        std::vector<HWND> added;
        for (const HWND window : TopLevelWindowsOf(session.Process().Id()))
            if (std::find(windowsBefore.begin(), windowsBefore.end(), window) == windowsBefore.end())
                added.push_back(window);
        report.True("no window of the library's is left", added.empty(), ClassesOf(added));
        CheckExitCodeAfterClose(report, session);
        std::string calls;
        for (const std::string& call : session.Process().CallsIntoUnloaded())
            calls += (calls.empty() ? "" : "; ") + call;
        report.True("no call into an unloaded library, caught or not", calls.empty(), calls);
    });
}

// A thread the library leaves running runs on into the library's code once that is gone: nothing the
// session undoes, so the guard stops it there, and the program says so once, naming the library, and
// goes on.
void CheckLateCall(Report& report, const DriverPaths& paths)
{
    const CaseStart start{"a thread the library left running", L"leftover-late-call", L"leaves_thread"};
    RunStartedCase(report, paths, start, [&](Session& session, const CaseFolder& folder) {
        session.Press();
        report.Equal("Edit2 after the press", L"Edit1", TextOf(session.Edit2()));
        const HWND box = WaitForOneMessageBox(report, session);
        // The words are the run time's own test's; up to the details, which give the address.
        runtime::LateCallRecord record;
        record.library = L"mySampleLibrary.dll";
        const std::wstring whole = runtime::LibraryLateCallMessage(record);
        const std::wstring opening = whole.substr(0, whole.find(L"\n\n"));
        const std::wstring text = TextOf(GetDlgItem(box, MessageBoxTextId));
        report.Check("the box's text", text.rfind(opening, 0) == 0, Quoted(opening) + " first", Quoted(text));
        Dismiss(report, box);
        report.True("the library file can be replaced (it is unloaded)", folder.TryInstallLibrary(L"echo"));
        SetText(session.Edit1(), L"after the late call");
        session.Press();
        report.Equal("Edit2 after the next press", L"after the late call", TextOf(session.Edit2()));
        Sleep(ComingDue);
        CheckNoMessageBoxes(report, session, "message boxes after the first: the call is reported once");
    });
}

} // namespace

void CheckLeftovers(Report& report, const DriverPaths& paths)
{
    CheckDpiAwareness(report, paths);
    CheckExceptionFilter(report, paths);
    CheckQuitMessage(report, paths);
    CheckDestroyedWindow(report, paths);
    CheckEachCase(leftBehind, [&](const LeftBehind& c, int number) { CheckLeftBehind(report, paths, c, number); });
    CheckLateCall(report, paths);
}

} // namespace korvane::tests::window
