/*
 * Creates a child window from its description, then sizes it and sets its font in a separate step
 * that can be repeated for a new dpi.
 */
#include "classlib/Control.h"

#include "classlib/Dpi.h"
#include "runtime/errors/Errors.h"
#include "runtime/win32/SystemError.h"

namespace korvane::classlib
{

Control::Control(const ControlDescription& description) : NamedObject(description.name), design_(description) {}

void Control::CreateHandle(HWND parent, int id, int dpi, HFONT font)
{
    id_ = id;
    // Created without a size; ApplyDpi places it once AfterCreate has run.
    handle_ =
        CreateWindowExW(ExStyle(), WindowClass(), design_.text.c_str(), Style() | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    if (handle_ == nullptr)
        throw runtime::Error(runtime::FailedCallText(L"The control " + Name() + L" could not be created"));
    AfterCreate();
    ApplyDpi(dpi, font);
}

void Control::ApplyDpi(int dpi, HFONT font)
{
    // Scaled from the 96 dpi design each time, so repeated changes add up no rounding: a left of 8
    // is 12 at 144 dpi.
    SetWindowPos(handle_, nullptr, Scale(design_.left, dpi), Scale(design_.top, dpi), Scale(design_.width, dpi),
                 Scale(design_.height, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(handle_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

} // namespace korvane::classlib
