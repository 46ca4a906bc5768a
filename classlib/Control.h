#pragma once
// A child control: a named window placed by the form description in pixels at 96 dpi.

#include "classlib/FormDescription.h"
#include "classlib/NamedObject.h"

#include <windows.h>

namespace korvane::classlib
{

class Control : public NamedObject
{
  public:
    explicit Control(const ControlDescription& description);
    ~Control() override = default;

    HWND Handle() const noexcept { return handle_; }
    int Id() const noexcept { return id_; }

    // Creates the control's window inside `parent`, placed and lettered for `dpi`.
    void CreateHandle(HWND parent, int id, int dpi, HFONT font);

    // Places the control and sets its font for a new dpi.
    void ApplyDpi(int dpi, HFONT font);

    // A notification (WM_COMMAND) from the control's window.
    virtual void Notify(WORD /*code*/) {}

  protected:
    virtual const wchar_t* WindowClass() const = 0;
    virtual DWORD Style() const = 0;
    virtual DWORD ExStyle() const { return 0; }
    virtual void AfterCreate() {}

  private:
    ControlDescription design_;
    HWND handle_ = nullptr; // destroyed with its parent
    int id_ = 0;
};

} // namespace korvane::classlib
