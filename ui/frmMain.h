#pragma once
// The program's one window: Edit1 (the input), Edit2 (the output) and Button1.

#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"

class TForm1 : public vcl::TForm
{
  public:
    TForm1();

    vcl::TEdit* const Edit1;
    vcl::TEdit* const Edit2;
    vcl::TButton* const Button1;

    // Hands Edit1's text to the library text call and shows what comes back in Edit2.
    void Button1Click(vcl::TObject* Sender);
};

// The main window, created by the application object, which owns it.
extern TForm1* Form1;
