/*
 * Cuts a title out of a path purely as text, without touching the file system.
 */
#include "runtime/win32/ApplicationTitle.h"

#include "runtime/win32/ModuleName.h"

#include <windows.h>

namespace korvane::runtime
{

std::wstring ApplicationTitleFor(const std::wstring& executablePath)
{
    const auto slash = executablePath.find_last_of(L"\\/");
    std::wstring title = slash == std::wstring::npos ? executablePath : executablePath.substr(slash + 1);
    // Without a full stop, find gives npos and the whole name stays; "my.tool.exe" gives "my".
    title = title.substr(0, title.find(L'.'));
    if (title.size() > 1)
        CharLowerBuffW(title.data() + 1, static_cast<DWORD>(title.size() - 1));
    return title;
}

std::wstring DefaultApplicationTitle()
{
    return ApplicationTitleFor(ExecutablePath());
}

} // namespace korvane::runtime
