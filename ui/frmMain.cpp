#include "frmMain.h"

#include "libcall/LibraryText.h"

TForm1* Form1 = nullptr;

TForm1::TForm1()
    : TForm(L"TFORM1", {{L"Button1Click", [this](vcl::TObject* sender) { Button1Click(sender); }}}),
      Edit1(Component<vcl::TEdit>(L"Edit1")), Edit2(Component<vcl::TEdit>(L"Edit2")),
      Button1(Component<vcl::TButton>(L"Button1"))
{
}

void TForm1::Button1Click(vcl::TObject* /*Sender*/)
{
    // An exception skips the assignment: Edit2 keeps what it held.
    Edit2->SetText(GetTextFromLibrary(Edit1->Text()));
}
