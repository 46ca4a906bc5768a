#include "libcall/watch/SystemModules.h"

#include "runtime/win32/ModuleName.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <cwctype>
#include <iterator>
#include <string>
#include <string_view>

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

// The system's DLLs with no window function, by their names in lower case. The kernel's API sets stand
// for kernel32, kernelbase and ntdll, except those of COM and the Windows Runtime, which can activate
// objects that make windows on the thread.
bool IsWindowless(std::string_view name)
{
    constexpr std::string_view windowless[] = {"ntdll.dll",    "kernel32.dll",      "kernelbase.dll",
                                               "msvcrt.dll",   "ucrtbase.dll",      "vcruntime140.dll",
                                               "msvcp140.dll", "vcruntime140_1.dll"};
    if (std::find(std::begin(windowless), std::end(windowless), name) != std::end(windowless))
        return true;
    if (name.starts_with("api-ms-win-crt-"))
        return true;
    return name.starts_with("api-ms-win-core-") && !name.starts_with("api-ms-win-core-com") &&
           !name.starts_with("api-ms-win-core-winrt");
}

} // namespace

bool CanReachWindows(const char* dllName)
{
    std::string name(dllName);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return !IsWindowless(name);
}

bool CanReachWindows(HMODULE module)
{
    std::string name;
    for (const wchar_t c : Lower(runtime::ModuleFileName(module)))
    {
        // The windowless are named in plain ASCII.
        if (c > 0x7F)
            return true;
        name += static_cast<char>(c);
    }
    return !IsWindowless(name);
}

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
