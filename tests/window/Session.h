#pragma once
// One running copy of Korvane.exe and its window: the form and its three controls, found the way the
// window's contract names them (caption "Form1", the control ids of ui/frmMainControls.h).

#include "tests/window/KorvaneProcess.h"
#include "ui/frmMainControls.h"

#include <optional>
#include <string>

#include <windows.h>

namespace korvane::tests::window
{

class Session
{
  public:
    // Starts the program and waits until its form is visible, has its controls and answers
    // messages. Throws DriverError when it does not get that far.
    explicit Session(const LaunchOptions& options);

    // Attaches to a copy that is already running (started by a script): the only visible top-level
    // "Form1" of class "TForm1" on the desktop.
    static HWND FindRunningForm();

    KorvaneProcess& Process() { return *process_; }
    const KorvaneProcess& Process() const { return *process_; }
    HWND Form() const { return form_; }
    HWND Edit1() const { return edit1_; }
    HWND Edit2() const { return edit2_; }
    HWND Button1() const { return button1_; }

    // Presses Button1 with BM_CLICK and returns once the press has been handled. Throws DriverError
    // when the press does not return (a message box the case did not expect is then named).
    void Press() const;
    // Presses without waiting, for a press that opens a message box.
    void PostPress() const;
    // Returns once every message posted to the program before has been handled.
    void Flush() const;
    // Gives the control the focus the way a click does.
    void ClickInto(HWND control) const;

    // Posts WM_CLOSE and returns the exit code, or nothing when the process does not end.
    std::optional<DWORD> Close();

  private:
    std::optional<KorvaneProcess> process_;
    HWND form_ = nullptr;
    HWND edit1_ = nullptr;
    HWND edit2_ = nullptr;
    HWND button1_ = nullptr;
};

// Waits until the form of the process is visible, its three controls exist and its thread answers.
// Returns the form, or throws DriverError.
HWND WaitForForm(DWORD processId, const KorvaneProcess* process);

} // namespace korvane::tests::window
