#include "tools/KorvaneCheck/child/StandInWindow.h"

#include "ui/frmMainControls.h"

namespace korvane::tools
{
namespace
{

constexpr wchar_t FormClass[] = L"TForm1";

void RegisterFormClass()
{
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExW(GetModuleHandleW(nullptr), FormClass, &existing))
        return;
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    windowClass.lpszClassName = FormClass;
    RegisterClassExW(&windowClass);
}

void AddControl(HWND form, const wchar_t* className, const wchar_t* text, DWORD style, int id, int top)
{
    CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 8, top, 345, 23, form,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
}

} // namespace

StandInWindow::StandInWindow()
{
    RegisterFormClass();
    form_ = CreateWindowExW(WS_EX_CONTROLPARENT | WS_EX_APPWINDOW, FormClass, L"Form1",
                            WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, 640, 480, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
    if (form_ == nullptr)
    {
        error_ = GetLastError(); // a round without the stand-in still checks everything else
        return;
    }
    AddControl(form_, L"Edit", L"Edit1", WS_BORDER | ES_AUTOHSCROLL, ui::Edit1Id, 24);
    AddControl(form_, L"Edit", L"Edit2", WS_BORDER | ES_AUTOHSCROLL, ui::Edit2Id, 53);
    AddControl(form_, L"Button", L"Button1", BS_PUSHBUTTON, ui::Button1Id, 82);
}

StandInWindow::~StandInWindow()
{
    if (form_ != nullptr && IsWindow(form_))
        DestroyWindow(form_);
}

void Linger(DWORD milliseconds)
{
    const ULONGLONG deadline = GetTickCount64() + milliseconds;
    for (ULONGLONG now = GetTickCount64(); now < deadline; now = GetTickCount64())
    {
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(deadline - now), QS_ALLINPUT,
                                    MWMO_ALERTABLE | MWMO_INPUTAVAILABLE);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
}

} // namespace korvane::tools
