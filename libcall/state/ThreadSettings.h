#pragma once
// The settings of the calling thread that a library can change with one call and leave so: each
// belongs to the thread that runs Korvane's window, and each outlasts the library.

#include "libcall/state/StateSnapshot.h"
#include "runtime/guard/ThreadDpiAwareness.h"

#include <string>
#include <string_view>

#include <windows.h>

namespace korvane::libcall
{

// A window made later on the thread (the box that reports a fault, say) takes this awareness.
class DpiAwarenessSetting
{
  public:
    static constexpr std::wstring_view Name = L"the DPI awareness";
    static DpiAwarenessSetting Capture() noexcept
    {
        return DpiAwarenessSetting(runtime::ThreadDpiAwareness::Current());
    }
    explicit DpiAwarenessSetting(runtime::ThreadDpiAwareness awareness) noexcept : awareness_(awareness) {}
    void Restore() const noexcept { awareness_.Restore(); }
    bool Same(const DpiAwarenessSetting& other) const noexcept;
    std::wstring Describe() const;

  private:
    runtime::ThreadDpiAwareness awareness_;
};

// Whether the system shows its own boxes for critical errors and missing media on this thread.
class ErrorModeSetting
{
  public:
    static constexpr std::wstring_view Name = L"the thread's error mode";
    static ErrorModeSetting Capture() noexcept { return ErrorModeSetting(GetThreadErrorMode()); }
    explicit ErrorModeSetting(DWORD mode) noexcept : mode_(mode) {}
    void Restore() const noexcept { SetThreadErrorMode(mode_, nullptr); }
    bool Same(const ErrorModeSetting& other) const noexcept { return mode_ == other.mode_; }
    std::wstring Describe() const;

  private:
    DWORD mode_;
};

// How the thread formats and sorts text.
class LocaleSetting
{
  public:
    static constexpr std::wstring_view Name = L"the thread's locale";
    static LocaleSetting Capture() noexcept { return LocaleSetting(GetThreadLocale()); }
    explicit LocaleSetting(LCID locale) noexcept : locale_(locale) {}
    void Restore() const noexcept { SetThreadLocale(locale_); }
    bool Same(const LocaleSetting& other) const noexcept { return locale_ == other.locale_; }
    std::wstring Describe() const;

  private:
    LCID locale_;
};

// The language of the system's texts the thread loads (message boxes' buttons, error texts).
class UiLanguageSetting
{
  public:
    static constexpr std::wstring_view Name = L"the thread's UI language";
    static UiLanguageSetting Capture() noexcept { return UiLanguageSetting(GetThreadUILanguage()); }
    explicit UiLanguageSetting(LANGID language) noexcept : language_(language) {}
    void Restore() const noexcept { SetThreadUILanguage(language_); }
    bool Same(const UiLanguageSetting& other) const noexcept { return language_ == other.language_; }
    std::wstring Describe() const;

  private:
    LANGID language_;
};

// The thread's priority and processor affinity are not read here: reading them costs a call into the
// system's kernel at every press, so the session watches the library's calls that change them instead
// (libcall/watch).
using ThreadSettings = StateSnapshot<DpiAwarenessSetting, ErrorModeSetting, LocaleSetting, UiLanguageSetting>;

} // namespace korvane::libcall
