#include "libcall/watch/SystemModules.h"

#include "runtime/win32/ModuleName.h"

#include <cstring>
#include <cwctype>
#include <string>

namespace korvane::libcall
{
namespace
{

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

const std::wstring& WindowsFolder()
{
    static const std::wstring folder = [] {
        wchar_t path[MAX_PATH];
        const UINT length = GetSystemWindowsDirectoryW(path, MAX_PATH);
        std::wstring text = length > 0 && length < MAX_PATH ? std::wstring(path, length) : std::wstring();
        if (!text.empty() && text.back() != L'\\')
            text += L'\\';
        return Lower(text);
    }();
    return folder;
}

} // namespace

bool IsSystemPath(std::wstring_view path)
{
    const std::wstring& folder = WindowsFolder();
    return !folder.empty() && Lower(std::wstring(path.substr(0, folder.size()))) == folder;
}

bool IsSystemModule(HMODULE module)
{
    return IsSystemPath(runtime::ModulePath(module));
}

bool IsSystemImport(const char* dllName)
{
    if (_strnicmp(dllName, "api-ms-", 7) == 0 || _strnicmp(dllName, "ext-ms-", 7) == 0)
        return true;
    const HMODULE module = GetModuleHandleA(dllName);
    return module != nullptr && IsSystemModule(module);
}

} // namespace korvane::libcall
