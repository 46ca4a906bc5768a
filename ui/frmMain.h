#pragma once
// The program's one window: Edit1 (the input), Edit2 (the output) and Button1.

#include "classlib/TButton.h"
#include "classlib/TEdit.h"
#include "classlib/TForm.h"

namespace korvane::ui
{

class TForm1 : public classlib::TForm
{
  public:
    TForm1();

    classlib::TEdit* const Edit1;
    classlib::TEdit* const Edit2;
    classlib::TButton* const Button1;

    // Hands Edit1's text to the library text call and shows what comes back in Edit2.
    void Button1Click(classlib::EventSource* Sender);
};

// The main window, created by the application object, which owns it.
extern TForm1* Form1;

} // namespace korvane::ui
