#include "libcall/state/ThreadSettings.h"

#include "runtime/win32/SystemFunction.h"

#include <cwchar>
#include <iterator>

namespace korvane::libcall
{
namespace
{

// A locale or language by its number and, where the system knows it, its name: "0409 (en-US)".
std::wstring LocaleText(LCID locale)
{
    std::wstring text = SettingHex(locale, 4);
    wchar_t name[LOCALE_NAME_MAX_LENGTH];
    if (LCIDToLocaleName(locale, name, LOCALE_NAME_MAX_LENGTH, 0) > 1)
        text += L" (" + std::wstring(name) + L")";
    return text;
}

} // namespace

bool DpiAwarenessSetting::Same(const DpiAwarenessSetting& other) const noexcept
{
    static const auto equal = runtime::SystemFunction<BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT, DPI_AWARENESS_CONTEXT)>(
        L"user32.dll", "AreDpiAwarenessContextsEqual");
    if (equal == nullptr || awareness_.Context() == nullptr || other.awareness_.Context() == nullptr)
        return true; // no per-thread awareness on this system: nothing a library could change
    return equal(awareness_.Context(), other.awareness_.Context()) != FALSE;
}

std::wstring DpiAwarenessSetting::Describe() const
{
    static const auto kind = runtime::SystemFunction<DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT)>(
        L"user32.dll", "GetAwarenessFromDpiAwarenessContext");
    if (kind == nullptr || awareness_.Context() == nullptr)
        return L"unknown";
    switch (kind(awareness_.Context()))
    {
    case DPI_AWARENESS_UNAWARE:
        return L"DPI-unaware";
    case DPI_AWARENESS_SYSTEM_AWARE:
        return L"system DPI-aware";
    case DPI_AWARENESS_PER_MONITOR_AWARE:
        return L"per-monitor DPI-aware";
    default:
        return L"of no known awareness";
    }
}

std::wstring ErrorModeSetting::Describe() const
{
    return SettingHex(mode_, 4);
}

std::wstring LocaleSetting::Describe() const
{
    return LocaleText(locale_);
}

std::wstring UiLanguageSetting::Describe() const
{
    return LocaleText(MAKELCID(language_, SORT_DEFAULT));
}

} // namespace korvane::libcall
