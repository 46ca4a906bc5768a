#include "classlib/TApplication.h"

#include "runtime/win32/ApplicationTitle.h"
#include "runtime/errors/ErrorMessage.h"
#include "runtime/errors/LibraryFaultText.h"
#include "runtime/errors/UnhandledReport.h"
#include "runtime/guard/LateCallGuard.h"

#include <commctrl.h>

namespace korvane::classlib
{
namespace
{

// How the process was asked to show its main window (a shortcut's "Run" setting, for example).
int StartupShowCommand()
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    GetStartupInfoW(&startup);
    if ((startup.dwFlags & STARTF_USESHOWWINDOW) == 0)
        return SW_SHOWNORMAL;
    switch (startup.wShowWindow)
    {
    case SW_SHOWMAXIMIZED:
        return SW_SHOWMAXIMIZED;
    case SW_SHOWMINNOACTIVE:
        return SW_SHOWMINNOACTIVE;
    // Any other request, SW_HIDE included, gives a normal window.
    default:
        return SW_SHOWNORMAL;
    }
}

} // namespace

TApplication::TApplication() : NamedObject(L"Application"), title_(runtime::DefaultApplicationTitle())
{
    runtime::InstallUnhandledExceptionReport();
}

TApplication::~TApplication() = default;

void TApplication::Initialize()
{
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&controls);
}

void TApplication::AddForm(std::unique_ptr<TForm> form)
{
    // The raw pointer is taken before the move empties form; it stays valid because forms_ owns
    // the object.
    if (mainForm_ == nullptr)
        mainForm_ = form.get();
    forms_.push_back(std::move(form));
}

void TApplication::Run()
{
    if (mainForm_ == nullptr)
        return;
    mainForm_->Show(StartupShowCommand());
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
    {
        // The dialog manager gives the forms Tab and Shift+Tab between their controls.
        const HWND root = GetAncestor(message.hwnd, GA_ROOT);
        bool handled = false;
        for (const auto& form : forms_)
            if (form->Handle() != nullptr && form->Handle() == root)
                handled = IsDialogMessageW(root, &message) != FALSE;
        if (handled)
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
        ReportLateCalls();
    }
}

void TApplication::ReportLateCalls()
{
    // A call into a library that was unloaded comes whenever something it left came due, on any
    // thread; the guard that stopped it wakes this loop to say so.
    while (const auto late = runtime::TakeLateCall())
        ShowException(runtime::LibraryLateCallMessage(*late));
}

void TApplication::Terminate()
{
    terminated_ = true;
    PostQuitMessage(0);
}

void TApplication::DiscardStrayQuit() const noexcept
{
    if (terminated_)
        return;
    MSG quit;
    // The filter admits WM_QUIT alone, so other waiting messages stay queued.
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

void TApplication::HandleException(EventSource* /*sender*/)
{
    // Outside a catch block this is null and nothing is shown.
    const std::exception_ptr current = std::current_exception();
    if (current && !runtime::IsSilent(current))
        ShowException(runtime::MessageOf(current));
}

void TApplication::ShowException(const std::wstring& message)
{
    const HWND owner = mainForm_ != nullptr ? mainForm_->Handle() : nullptr;
    MessageBoxW(owner, message.c_str(), title_.c_str(), MB_OK | MB_ICONERROR);
}

namespace
{

// The one application object; constructed before the entry runs, like the run time's own objects.
TApplication theApplication;

} // namespace

TApplication* const Application = &theApplication;

} // namespace korvane::classlib
