#include "libcall/state/ProcessSettings.h"

#include "libcall/state/LibrarySearch.h"
#include "runtime/errors/LibraryFaultText.h"

#include <cstdint>

namespace korvane::libcall
{
namespace
{

// A path the system hands out by length: asked once with a guess, again with the length it needs.
template <typename Read> std::wstring PathFrom(Read read)
{
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = read(static_cast<DWORD>(path.size()), path.data());
    if (length >= path.size())
    {
        path.resize(length);
        length = read(static_cast<DWORD>(path.size()), path.data());
    }
    path.resize(length < path.size() ? length : 0);
    return path;
}

} // namespace

std::wstring ProcessErrorModeSetting::Describe() const
{
    return SettingHex(mode_, 4);
}

CurrentDirectorySetting CurrentDirectorySetting::Capture()
{
    return CurrentDirectorySetting(PathFrom(&GetCurrentDirectoryW));
}

DllDirectorySetting DllDirectorySetting::Capture()
{
    return DllDirectorySetting(PathFrom(&GetDllDirectoryW));
}

void DllDirectorySetting::Restore() const noexcept
{
    if (path_.empty())
        ClearDllDirectory();
    else
        SetDllDirectoryW(path_.c_str());
}

UnhandledFilterSetting UnhandledFilterSetting::Capture() noexcept
{
    // The system offers no way to read the filter but to replace it: it is put back at once. For that
    // moment the process has none, which is harmless on the one thread that calls libraries.
    const LPTOP_LEVEL_EXCEPTION_FILTER filter = SetUnhandledExceptionFilter(nullptr);
    SetUnhandledExceptionFilter(filter);
    return UnhandledFilterSetting(filter);
}

std::wstring UnhandledFilterSetting::Describe() const
{
    if (filter_ == nullptr)
        return L"none";
    return L"a filter at " + runtime::AddressText(reinterpret_cast<std::uintptr_t>(reinterpret_cast<void*>(filter_)));
}

} // namespace korvane::libcall
