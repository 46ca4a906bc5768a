#include "classlib/TEdit.h"

#include "runtime/errors/Errors.h"
#include "runtime/win32/SystemError.h"

namespace korvane::classlib
{

void TEdit::AfterCreate()
{
    // A single-line edit takes 32 767 characters from the keyboard unless told otherwise; ours take
    // as much as a person types or pastes.
    SendMessageW(Handle(), EM_SETLIMITTEXT, 0, 0);
}

std::wstring TEdit::Text() const
{
    const int length = GetWindowTextLengthW(Handle());
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(Handle(), text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

void TEdit::SetText(const std::wstring& text)
{
    if (!SetWindowTextW(Handle(), text.c_str()))
        throw runtime::Error(runtime::FailedCallText(L"The text of " + Name() + L" could not be set"));
}

} // namespace korvane::classlib
