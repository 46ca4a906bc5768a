#pragma once
// Forms and the application object.

#include "Classes.h"
#include "Controls.h"
#include "Dpi.h"
#include "FormDescription.h"
#include "GdiFont.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

namespace vcl
{

using TNotifyEvent = std::function<void(TObject* sender)>;

// A top-level window built from a form description in the executable's resources. A derived class
// names its description and offers its event handlers by the names the description uses.
class TForm : public TComponent
{
  public:
    TForm(const wchar_t* resourceName, const std::map<std::wstring, TNotifyEvent>& handlers);
    ~TForm() override;

    HWND Handle() const noexcept { return handle_; }
    void Show(int showCommand);

  protected:
    // The control named `name`, of kind T; throws when the description has no such control.
    template <typename T> T* Component(const std::wstring& name) const
    {
        for (const auto& control : controls_)
            if (control->Name() == name)
                if (auto* const found = dynamic_cast<T*>(control.get()))
                    return found;
        ThrowMissingComponent(name);
    }

  private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnCommand(WPARAM wParam, LPARAM lParam);
    void OnDpiChanged(int dpi, const RECT& suggested);
    void OnActivate(WPARAM wParam);
    void OnSetFocus();
    void OnDestroy();

    void RegisterWindowClass() const;
    void CreateControls(const std::map<std::wstring, TNotifyEvent>& handlers);
    void ApplyDpi(int dpi);
    [[noreturn]] void ThrowMissingComponent(const std::wstring& name) const;

    FormDescription description_;
    std::vector<std::unique_ptr<TControl>> controls_; // in tab order
    HWND handle_ = nullptr;
    HWND lastFocus_ = nullptr;
    int dpi_ = DesignDpi;
    GdiFont font_;
};

// The application object: owns the forms, runs the event loop and reports exceptions.
class TApplication : public TComponent
{
  public:
    TApplication();
    ~TApplication() override;

    // Prepares the common controls (themed, with the executable's manifest).
    void Initialize();

    // True: the main form is itself the program's unowned top-level window and owns the taskbar
    // button. This class library has no hidden application window, so that is how it always works.
    bool MainFormOnTaskBar = true;

    // Creates a form of class T, stores it in `reference` and keeps it until the application ends; the
    // first form created becomes the main form.
    template <typename T> void CreateForm(T*& reference)
    {
        auto form = std::make_unique<T>();
        reference = form.get();
        AddForm(std::move(form));
    }

    // Shows the main form as the process was started and processes events until it is closed.
    void Run();

    // For the exception being handled now (call inside a catch block): shows it unless it is silent.
    void HandleException(TObject* sender);
    void ShowException(const std::wstring& message);

    const std::wstring& Title() const noexcept { return title_; }
    TForm* MainForm() const noexcept { return mainForm_; }

  private:
    void AddForm(std::unique_ptr<TForm> form);

    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    std::wstring title_;
};

} // namespace vcl

// The application object, which exists before the program's entry runs.
extern vcl::TApplication* const Application;
