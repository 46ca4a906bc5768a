#pragma once
// The application object: owns the forms, runs the event loop and reports exceptions.

#include "classlib/NamedObject.h"
#include "classlib/TForm.h"

#include <memory>
#include <string>
#include <vector>

namespace korvane::classlib
{

class TApplication : public NamedObject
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

    // Ends the event loop: called when the main form's window is destroyed, the one way the
    // application ends.
    void Terminate();

    // Takes back a quit message that someone other than Terminate posted on this thread (a library
    // that calls PostQuitMessage during an event handler): it would end the event loop, or close the
    // next message box at once. Nothing is taken back once the application is terminating.
    void DiscardStrayQuit() const noexcept;

    // For the exception being handled now (call inside a catch block): shows it unless it is silent.
    void HandleException(EventSource* sender);
    void ShowException(const std::wstring& message);

    const std::wstring& Title() const noexcept { return title_; }
    TForm* MainForm() const noexcept { return mainForm_; }

  private:
    void AddForm(std::unique_ptr<TForm> form);
    // Shows, once each, the calls into unloaded libraries that the run time stopped since the last time.
    void ReportLateCalls();

    std::vector<std::unique_ptr<TForm>> forms_;
    TForm* mainForm_ = nullptr;
    std::wstring title_;
    bool terminated_ = false;
};

// The application object, which exists before the program's entry runs.
extern TApplication* const Application;

} // namespace korvane::classlib
