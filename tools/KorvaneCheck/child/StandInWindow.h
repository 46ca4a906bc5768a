#pragma once
// A stand-in for Korvane's window on the thread that runs a round, so that a library that looks for
// the window it is called from finds one: "Form1" of class TForm1, with Edit1, Edit2 and Button1 of
// the system's Edit and Button classes and Korvane's control ids. It stays hidden; the round's thread
// pumps its messages while it lingers after the unload.

#include "runtime/win32/HandleOwner.h"

#include <windows.h>

namespace korvane::tools
{

class StandInWindow
{
  public:
    StandInWindow();
    ~StandInWindow();
    StandInWindow(const StandInWindow&) = delete;
    StandInWindow& operator=(const StandInWindow&) = delete;

    // False when the system made no window (under Wine without a display, say): then nothing a library
    // does to Korvane's window can be seen, and the round must not say it kept its procedures.
    bool Made() const noexcept { return form_ != nullptr; }
    DWORD Error() const noexcept { return error_; }

  private:
    HWND form_ = nullptr;
    DWORD error_ = ERROR_SUCCESS;
};

// Lets `milliseconds` pass the way a program's window thread does: dispatching its messages, and
// waiting alertably, so that timers, hooks, queued calls and replies a library left come due.
void Linger(DWORD milliseconds);

} // namespace korvane::tools
