/*
 * Starts or finds a copy of the program, waits for its form and drives it with window messages.
 * The constructor looks up the controls only after WaitForForm has seen them, and the later calls
 * use those handles. Press waits for the button's handler and PostPress does not; Flush uses
 * Edit1's selection as a marker that queued messages are done. Several errors also list the
 * visible message boxes, since an open one can be what holds up the program.
 */
#include "tests/window/Session.h"

#include "tests/window/DriverError.h"
#include "tests/window/RemoteWindow.h"
#include "tests/window/Text.h"
#include "tests/window/WindowSearch.h"

namespace korvane::tests::window
{

namespace
{

HWND RequireChild(HWND form, int id)
{
    const HWND child = ChildWithId(form, id);
    if (child == nullptr)
        throw DriverError("the form has no child with control id " + std::to_string(id));
    return child;
}

std::string DescribeMessageBoxes(DWORD processId)
{
    std::string found;
    for (const HWND box : VisibleMessageBoxes(processId))
    {
        // The box's own text is its caption; the message is in a child control. TextOrEmpty keeps
        // a box that does not answer from replacing the error being built with another one.
        const HWND text = GetDlgItem(box, MessageBoxTextId);
        found += " [message box " + Quoted(TextOrEmpty(box)) + ": " +
                 Quoted(text ? TextOrEmpty(text) : std::wstring()) + "]";
    }
    return found;
}

} // namespace

HWND WaitForForm(DWORD processId, const KorvaneProcess* process)
{
    HWND form = nullptr;
    // An ended process also finishes this wait with true, so ready alone does not mean that the
    // form is up. That is why the exit is tested again before ready.
    const bool ready = WaitUntil([&] {
        // There is no process object for a copy that was only attached to, so its end shows up as
        // a timeout.
        if (process != nullptr && process->HasEnded())
            return true;
        form = FindTopLevel(processId, L"TForm1", L"Form1");
        return form != nullptr && IsWindowVisible(form) && ChildWithId(form, ui::Edit1Id) != nullptr &&
               ChildWithId(form, ui::Edit2Id) != nullptr && ChildWithId(form, ui::Button1Id) != nullptr;
    });
    if (process != nullptr && process->HasEnded())
    {
        const auto code = process->WaitForExit(0);
        throw DriverError("Korvane ended before its window was up, exit code " + std::to_string(code.value_or(0)) +
                          DescribeMessageBoxes(processId));
    }
    if (!ready)
    {
        std::string seen;
        for (const HWND window : TopLevelWindowsOf(processId))
            seen += " [" + ToUtf8(ClassOf(window)) + " " + Quoted(TextOrEmpty(window)) +
                    (IsWindowVisible(window) ? " visible" : " hidden") + "]";
        throw DriverError("no visible window \"Form1\" of class TForm1 with controls " + std::to_string(ui::Edit1Id) +
                          ", " + std::to_string(ui::Edit2Id) + ", " + std::to_string(ui::Button1Id) +
                          " appeared; top-level windows of the process:" +
                          (seen.empty() ? std::string(" none (is there an X display?)") : seen));
    }
    // WM_NULL asks for nothing, but it has to be answered by the form's thread, so a window that
    // is visible yet stuck is caught here.
    Send(form, WM_NULL);
    return form;
}

Session::Session(const LaunchOptions& options) : process_(std::in_place, options)
{
    // If this or a lookup below throws, process_ is already constructed and its destructor still
    // runs.
    form_ = WaitForForm(process_->Id(), &*process_);
    edit1_ = RequireChild(form_, ui::Edit1Id);
    edit2_ = RequireChild(form_, ui::Edit2Id);
    button1_ = RequireChild(form_, ui::Button1Id);
}

HWND Session::FindRunningForm()
{
    struct Search
    {
        std::vector<HWND> forms;
    } search;
    WaitUntil([&] {
        // The condition runs again on every poll; without clearing, the list would keep windows
        // from earlier rounds.
        search.forms.clear();
        EnumWindows(
            [](HWND window, LPARAM context) -> BOOL {
                // The text is asked for last, so only visible windows of the right class are sent
                // messages.
                if (IsWindowVisible(window) && SameTextIgnoringCase(ClassOf(window), L"TForm1") &&
                    TextOrEmpty(window) == L"Form1")
                    reinterpret_cast<Search*>(context)->forms.push_back(window);
                // Going on after a match is what lets a second copy be noticed.
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return !search.forms.empty();
    });
    // Both no window and several are refused, as choosing one of several could drive the wrong
    // copy.
    if (search.forms.size() != 1)
        throw DriverError("expected one visible Korvane window, found " + std::to_string(search.forms.size()));
    DWORD processId = 0;
    GetWindowThreadProcessId(search.forms.front(), &processId);
    return WaitForForm(processId, nullptr);
}

void Session::Press() const
{
    DWORD_PTR result = 0;
    SetLastError(ERROR_SUCCESS);
    // This repeats the rule of Send, that a zero return is a failure only with an error set, but
    // lets the exception name the open message boxes.
    if (!SendMessageTimeoutW(button1_, BM_CLICK, 0, 0, SMTO_NORMAL, Patience, &result) &&
        GetLastError() != ERROR_SUCCESS)
        throw DriverError("the press did not return" + DescribeMessageBoxes(process_->Id()));
}

void Session::PostPress() const
{
    PostMessageW(button1_, BM_CLICK, 0, 0);
}

void Session::Flush() const
{
    // Posted messages are handled in order, so a selection posted last shows when all before it are
    // done. Twice, in case handling the first batch posted more.
    for (const WPARAM start : {0, 1})
    {
        // The selection is emptied with a sent message first, so that a range left from before
        // cannot pass for the marker.
        Send(edit1_, EM_SETSEL, 0, 0);
        // The rounds select 0 to 1 and then 1 to 2. Edit1 is therefore left with its second
        // character selected.
        PostMessageW(edit1_, EM_SETSEL, start, start + 1);
        const bool handled = WaitUntil([&] {
            // EM_GETSEL packs the start into the low word and the end into the high word: the
            // second round waits for 0x00020001.
            const auto selection = static_cast<DWORD>(Send(edit1_, EM_GETSEL));
            return LOWORD(selection) == start && HIWORD(selection) == start + 1;
        });
        if (!handled)
            throw DriverError("posted messages were not handled (Edit1 needs two characters or more)" +
                              DescribeMessageBoxes(process_->Id()));
    }
}

void Session::ClickInto(HWND control) const
{
    // The point lies just inside the control's top left corner. The Flush that follows replaces
    // any caret position the click set in Edit1.
    PostClick(control, {2, 2});
    Flush();
}

std::optional<DWORD> Session::Close()
{
    PostMessageW(form_, WM_CLOSE, 0, 0);
    return process_->WaitForExit(Patience);
}

} // namespace korvane::tests::window
