/*
 * Describes an edit window to Control through its overrides and keeps no copy of the text: Text
 * and SetText work on the window itself.
 */
#pragma once

#include "classlib/Control.h"

#include <string>

namespace korvane::classlib
{

// A single-line edit.
class TEdit : public Control
{
  public:
    using Control::Control;

    std::wstring Text() const;
    void SetText(const std::wstring& text);

  protected:
    const wchar_t* WindowClass() const override { return L"EDIT"; }
    DWORD Style() const override { return WS_TABSTOP | ES_AUTOHSCROLL; }
    DWORD ExStyle() const override { return WS_EX_CLIENTEDGE; }
    void AfterCreate() override;
};

} // namespace korvane::classlib
