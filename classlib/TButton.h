#pragma once

#include "classlib/Control.h"
#include "classlib/EventSource.h"

namespace korvane::classlib
{

// A push button, neither default nor cancel button: Enter and Escape in the edits do not press it.
class TButton : public Control
{
  public:
    TButton(const ControlDescription& description, EventHandler onClick)
        : Control(description), OnClick(std::move(onClick))
    {
    }

    // Called once per press, by mouse or keyboard, on the user-interface thread.
    EventHandler OnClick;

    void Notify(WORD code) override;

  protected:
    const wchar_t* WindowClass() const override { return L"BUTTON"; }
    DWORD Style() const override { return WS_TABSTOP | BS_PUSHBUTTON; }
};

} // namespace korvane::classlib
