/*
 * Turns Windows error codes into one-line messages: the system's text is fetched, trimmed of its
 * line end and checked for inserts that nobody filled in.
 */
#include "runtime/win32/SystemError.h"

#include "runtime/win32/HandleOwner.h"

#include <windows.h>

namespace korvane::runtime
{

std::wstring SystemErrorText(unsigned long error)
{
    wchar_t* buffer = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // Owns the system's buffer before the text is copied, so it is freed even if the copy throws;
    // after a failed call it is null and nothing is freed.
    const LocalMemoryOwner<wchar_t> owned(buffer);
    std::wstring message = length != 0 ? std::wstring(buffer, length) : L"no text for this error";
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    // FORMAT_MESSAGE_IGNORE_INSERTS leaves "%1" in the text as it stands. Only the first is
    // replaced; another one is caught by the loop below.
    if (const auto insert = message.find(L"%1"); insert != std::wstring::npos)
        message.replace(insert, 2, L"the file");
    // A text with other inserts (error 317 says which message of which file is missing) reads as
    // nonsense without them.
    for (std::size_t percent = message.find(L'%'); percent != std::wstring::npos;
         percent = message.find(L'%', percent + 1))
        if (percent + 1 < message.size() && message[percent + 1] >= L'1' && message[percent + 1] <= L'9')
            return L"error " + std::to_wstring(error) + L": no text for this error";
    return L"error " + std::to_wstring(error) + L": " + message;
}

std::wstring FailedCallText(const std::wstring& what)
{
    // Read before any text is built, since later system calls may overwrite it.
    const DWORD error = GetLastError();
    return what + L" (" + SystemErrorText(error) + L")";
}

} // namespace korvane::runtime
