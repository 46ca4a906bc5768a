#pragma once
// The standard controls: a single-line edit and a push button.

#include "Controls.h"

#include <functional>
#include <string>

namespace vcl
{

class TEdit : public TControl
{
  public:
    using TControl::TControl;

    std::wstring Text() const;
    void SetText(const std::wstring& text);

  protected:
    const wchar_t* WindowClass() const override { return L"EDIT"; }
    DWORD Style() const override { return WS_TABSTOP | ES_AUTOHSCROLL; }
    DWORD ExStyle() const override { return WS_EX_CLIENTEDGE; }
    void AfterCreate() override;
};

class TButton : public TControl
{
  public:
    using TControl::TControl;

    // Called once per press, by mouse or keyboard, on the user-interface thread.
    std::function<void(TObject* sender)> OnClick;

    void Notify(WORD code) override;

  protected:
    const wchar_t* WindowClass() const override { return L"BUTTON"; }
    // Neither default nor cancel button: Enter and Escape in the edits do not press it.
    DWORD Style() const override { return WS_TABSTOP | BS_PUSHBUTTON; }
};

} // namespace vcl
