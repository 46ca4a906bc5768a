// Korvane: one window that hands a text to a library loaded for the length of one call.

#include "classlib/TApplication.h"
#include "libcall/state/LibrarySearch.h"
#include "ui/frmMain.h"

#include <windows.h>

// The start-up information, not the arguments, tells how to show the window (TApplication::Run).
int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    using korvane::classlib::Application;
    using korvane::ui::Form1;

    // Before anything loads a library: nothing named like Korvane's library in the current directory or
    // on PATH is ever loaded.
    korvane::libcall::RestrictLibrarySearch();

    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    Application->CreateForm(Form1);
    Application->Run();
    return 0;
}
