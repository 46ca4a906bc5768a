#include "ui/frmMain.h"

#include "libcall/LibraryText.h"
#include "ui/frmMainControls.h"

namespace korvane::ui
{

TForm1* Form1 = nullptr;

TForm1::TForm1()
    : TForm(L"TFORM1", {{L"Button1Click", [this](classlib::EventSource* sender) { Button1Click(sender); }}},
            {{L"Edit1", Edit1Id}, {L"Edit2", Edit2Id}, {L"Button1", Button1Id}}),
      Edit1(FindControl<classlib::TEdit>(L"Edit1")), Edit2(FindControl<classlib::TEdit>(L"Edit2")),
      Button1(FindControl<classlib::TButton>(L"Button1"))
{
}

void TForm1::Button1Click(classlib::EventSource* /*Sender*/)
{
    // An exception skips the assignment: Edit2 keeps what it held.
    const std::wstring result = libcall::GetTextFromLibrary(Edit1->Text());
    // A library can destroy this window during the call (or let the user close it while it shows a
    // box of its own): then there is nothing left to write into, and the application ends as if the
    // window had been closed.
    if (Handle() == nullptr)
        return;
    Edit2->SetText(result);
}

} // namespace korvane::ui
