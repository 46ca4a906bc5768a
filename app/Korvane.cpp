// Korvane: one window that hands a text to a library loaded for the length of one call.

#include "LibrarySearch.h"

#include "classlib/Forms.h"
#include "ui/frmMain.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int)
{
    RestrictLibrarySearch();

    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    Application->CreateForm(Form1);
    Application->Run();
    return 0;
}
