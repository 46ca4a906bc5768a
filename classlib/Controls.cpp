/*
 * Turns a control's description into a child window whose place and font follow the dpi.
 * CreateHandle has to come first, since ApplyDpi works on the handle it stores.
 */
#include "Controls.h"

#include "Dpi.h"

#include "runtime/Exceptions.h"

namespace vcl
{

TControl::TControl(const ControlDescription& description) : TComponent(description.name), design_(description) {}

void TControl::CreateHandle(HWND parent, int id, int dpi, HFONT font)
{
    id_ = id;
    // For a child window the menu parameter carries its id.
    handle_ =
        CreateWindowExW(ExStyle(), WindowClass(), design_.text.c_str(), Style() | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (handle_ == nullptr)
        throw rtl::Exception(L"The control " + Name() + L" could not be created (error " +
                             std::to_wstring(GetLastError()) + L").");
    AfterCreate();
    ApplyDpi(dpi, font);
}

void TControl::ApplyDpi(int dpi, HFONT font)
{
    // SWP_NOZORDER leaves the stacking order, and with it the tab order, as it was.
    SetWindowPos(handle_, nullptr, Scale(design_.left, dpi), Scale(design_.top, dpi), Scale(design_.width, dpi),
                 Scale(design_.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

} // namespace vcl
