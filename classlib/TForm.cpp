#include "classlib/TForm.h"

#include "classlib/TApplication.h"
#include "classlib/TButton.h"
#include "classlib/TEdit.h"
#include "runtime/errors/Errors.h"
#include "runtime/win32/SystemError.h"

namespace korvane::classlib
{
namespace
{

constexpr DWORD FormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD FormExStyle = WS_EX_CONTROLPARENT | WS_EX_APPWINDOW;

EventHandler HandlerFor(const FormDescription& form, const ControlDescription& control,
                        const std::map<std::wstring, EventHandler>& handlers)
{
    if (control.onClick.empty())
        return {};
    const auto handler = handlers.find(control.onClick);
    if (handler == handlers.end())
        throw runtime::Error(L"The form " + form.name + L" has no event handler named " + control.onClick + L".");
    return handler->second;
}

std::unique_ptr<Control> MakeControl(const FormDescription& form, const ControlDescription& control,
                                     const std::map<std::wstring, EventHandler>& handlers)
{
    switch (control.kind)
    {
    case ControlKind::Edit:
        return std::make_unique<TEdit>(control);
    case ControlKind::Button:
        return std::make_unique<TButton>(control, HandlerFor(form, control, handlers));
    }
    throw runtime::Error(L"Unknown kind of control.");
}

int IdFor(const FormDescription& form, const ControlDescription& control, const std::map<std::wstring, int>& ids)
{
    const auto id = ids.find(control.name);
    if (id == ids.end())
        throw runtime::Error(L"The form " + form.name + L" gives no id to its control " + control.name + L".");
    return id->second;
}

[[noreturn]] void ThrowLastError(const std::wstring& what)
{
    throw runtime::Error(runtime::FailedCallText(what));
}

} // namespace

TForm::TForm(const wchar_t* resourceName, const std::map<std::wstring, EventHandler>& handlers,
             const std::map<std::wstring, int>& controlIds)
    : TForm(LoadFormDescription(resourceName), handlers, controlIds)
{
}

TForm::TForm(FormDescription description, const std::map<std::wstring, EventHandler>& handlers,
             const std::map<std::wstring, int>& controlIds)
    : NamedObject(description.name), description_(std::move(description))
{
    RegisterWindowClass();
    const int systemDpi = SystemDpi();
    const SIZE size =
        WindowSizeForClient(description_.clientWidth, description_.clientHeight, FormStyle, FormExStyle, systemDpi);
    // The stored Left and Top do not place the window: the system chooses where it appears.
    handle_ = CreateWindowExW(FormExStyle, description_.className.c_str(), description_.caption.c_str(), FormStyle,
                              CW_USEDEFAULT, CW_USEDEFAULT, size.cx, size.cy, nullptr, nullptr,
                              GetModuleHandleW(nullptr), this);
    if (handle_ == nullptr)
        ThrowLastError(L"The window " + description_.name + L" could not be created");
    // Where the system put the window decides its dpi; the size above assumed the primary monitor's.
    dpi_ = WindowDpi(handle_);
    if (dpi_ != systemDpi)
    {
        const SIZE scaled =
            WindowSizeForClient(description_.clientWidth, description_.clientHeight, FormStyle, FormExStyle, dpi_);
        SetWindowPos(handle_, nullptr, 0, 0, scaled.cx, scaled.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    try
    {
        CreateControls(handlers, controlIds);
    }
    catch (...)
    {
        // No destructor runs for a form whose constructor failed: its window goes here.
        DestroyWindow(handle_);
        throw;
    }
}

TForm::~TForm()
{
    if (handle_ != nullptr)
        DestroyWindow(handle_);
}

void TForm::Show(int showCommand)
{
    ShowWindow(handle_, showCommand);
    UpdateWindow(handle_);
}

void TForm::RegisterWindowClass() const
{
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(GetModuleHandleW(nullptr), description_.className.c_str(), &existing))
        return;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = WindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hIcon = LoadIconW(windowClass.hInstance, L"MAINICON");
    windowClass.hIconSm =
        static_cast<HICON>(LoadImageW(windowClass.hInstance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                      GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = GetSysColorBrush(description_.colorIndex);
    windowClass.lpszClassName = description_.className.c_str();
    if (RegisterClassExW(&windowClass) == 0)
        ThrowLastError(L"The window class " + description_.className + L" could not be registered");
}

void TForm::CreateControls(const std::map<std::wstring, EventHandler>& handlers,
                           const std::map<std::wstring, int>& controlIds)
{
    ApplyDpi(dpi_);
    // Created in tab order, so that the z-order the dialog manager walks for Tab is the tab order.
    for (const ControlDescription& description : description_.controls)
    {
        auto control = MakeControl(description_, description, handlers);
        control->CreateHandle(handle_, IdFor(description_, description, controlIds), dpi_, font_.Get());
        controls_.push_back(std::move(control));
    }
}

void TForm::ApplyDpi(int dpi)
{
    dpi_ = dpi;
    LOGFONTW logFont{};
    logFont.lfHeight = Scale(description_.font.height, dpi);
    logFont.lfWeight = FW_NORMAL;
    logFont.lfCharSet = static_cast<BYTE>(description_.font.charset);
    logFont.lfQuality = DEFAULT_QUALITY;
    description_.font.name.copy(logFont.lfFaceName, LF_FACESIZE - 1);
    runtime::FontOwner font(CreateFontIndirectW(&logFont));
    if (!font)
        throw runtime::Error(L"The font " + description_.font.name + L" could not be made.");
    for (const auto& control : controls_)
        control->ApplyDpi(dpi, font.Get());
    font_ = std::move(font); // the old font is deleted only now that no control uses it
}

void TForm::ThrowMissingControl(const std::wstring& name) const
{
    throw runtime::Error(L"The form " + description_.name + L" has no control " + name + L" of the expected kind.");
}

LRESULT CALLBACK TForm::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE)
    {
        auto* const form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->handle_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
    }
    auto* const form = reinterpret_cast<TForm*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    // An exception must never travel through the system's frames that called us: it is reported here,
    // once, and the event loop goes on.
    try
    {
        return form->HandleMessage(window, message, wParam, lParam);
    }
    catch (...)
    {
        Application->HandleException(form);
        return 0;
    }
}

LRESULT TForm::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_COMMAND:
        OnCommand(wParam, lParam);
        return 0;
    case WM_DPICHANGED:
        OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_ACTIVATE:
        OnActivate(wParam);
        return 0;
    case WM_SETFOCUS:
        OnSetFocus();
        return 0;
    case WM_DESTROY:
        OnDestroy();
        return 0;
    case WM_NCDESTROY:
        // The form lets go of the window here, but the system's own clean-up still needs its handle.
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        handle_ = nullptr;
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void TForm::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only notifications from our own controls: the dialog manager's IDOK and IDCANCEL come without
    // a control window and match no control.
    if (lParam == 0)
        return;
    // Event handlers run from here. A quit message posted while one runs, by anything but the closing
    // of the main form, is taken back as it ends, also when it throws: before the report box's
    // modal loop could take it for its own.
    struct StrayQuitTakenBack
    {
        StrayQuitTakenBack() = default;
        StrayQuitTakenBack(const StrayQuitTakenBack&) = delete;
        StrayQuitTakenBack& operator=(const StrayQuitTakenBack&) = delete;
        ~StrayQuitTakenBack() { Application->DiscardStrayQuit(); }
    } takeBack;
    for (const auto& control : controls_)
        if (control->Handle() == reinterpret_cast<HWND>(lParam) && control->Id() == LOWORD(wParam))
            control->Notify(HIWORD(wParam));
}

void TForm::OnDpiChanged(int dpi, const RECT& suggested)
{
    // The system suggests the rectangle that keeps the window where the user put it at the new dpi.
    SetWindowPos(handle_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    ApplyDpi(dpi);
}

void TForm::OnActivate(WPARAM wParam)
{
    if (LOWORD(wParam) == WA_INACTIVE)
    {
        const HWND focus = GetFocus();
        if (focus != nullptr && IsChild(handle_, focus))
            lastFocus_ = focus;
    }
    else
        OnSetFocus();
}

void TForm::OnSetFocus()
{
    // The focus returns to the control that had it, or goes to the first in tab order.
    HWND target = lastFocus_;
    if (target == nullptr && !controls_.empty())
        target = controls_.front()->Handle();
    if (target != nullptr && GetFocus() != target)
        SetFocus(target);
}

void TForm::OnDestroy()
{
    if (Application->MainForm() == this)
        Application->Terminate();
}

} // namespace korvane::classlib
