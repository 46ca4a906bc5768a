#pragma once
// A top-level window built from a form description in the executable's resources.

#include "classlib/Control.h"
#include "classlib/Dpi.h"
#include "classlib/EventSource.h"
#include "classlib/FormDescription.h"
#include "classlib/NamedObject.h"
#include "runtime/win32/HandleOwner.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

namespace korvane::classlib
{

// A derived class names its description, offers its event handlers by the names the description uses
// and gives each control its id. The form takes its name from the description.
class TForm : public NamedObject
{
  public:
    TForm(const wchar_t* resourceName, const std::map<std::wstring, EventHandler>& handlers,
          const std::map<std::wstring, int>& controlIds);
    ~TForm() override;

    HWND Handle() const noexcept { return handle_; }
    void Show(int showCommand);

  protected:
    // The control named `name`, of kind T; throws when the description has no such control.
    template <typename T> T* FindControl(const std::wstring& name) const
    {
        for (const auto& control : controls_)
            if (control->Name() == name)
                if (auto* const found = dynamic_cast<T*>(control.get()))
                    return found;
        ThrowMissingControl(name);
    }

  private:
    TForm(FormDescription description, const std::map<std::wstring, EventHandler>& handlers,
          const std::map<std::wstring, int>& controlIds);

    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void OnCommand(WPARAM wParam, LPARAM lParam);
    void OnDpiChanged(int dpi, const RECT& suggested);
    void OnActivate(WPARAM wParam);
    void OnSetFocus();
    void OnDestroy();

    void RegisterWindowClass() const;
    void CreateControls(const std::map<std::wstring, EventHandler>& handlers,
                        const std::map<std::wstring, int>& controlIds);
    void ApplyDpi(int dpi);
    [[noreturn]] void ThrowMissingControl(const std::wstring& name) const;

    FormDescription description_;
    std::vector<std::unique_ptr<Control>> controls_; // in tab order
    HWND handle_ = nullptr;
    HWND lastFocus_ = nullptr;
    int dpi_ = DesignDpi;
    runtime::FontOwner font_;
};

} // namespace korvane::classlib
