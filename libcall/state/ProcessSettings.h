#pragma once
// The settings of the whole process that a library can change with one call and leave so.

#include "libcall/state/StateSnapshot.h"

#include <string>
#include <string_view>

#include <windows.h>

namespace korvane::libcall
{

// Where relative paths lead.
class CurrentDirectorySetting
{
  public:
    static constexpr std::wstring_view Name = L"the current directory";
    static CurrentDirectorySetting Capture();
    explicit CurrentDirectorySetting(std::wstring path) : path_(std::move(path)) {}
    void Restore() const noexcept { SetCurrentDirectoryW(path_.c_str()); }
    bool Same(const CurrentDirectorySetting& other) const noexcept { return path_ == other.path_; }
    std::wstring Describe() const { return L"\"" + path_ + L"\""; }

  private:
    std::wstring path_;
};

// A folder SetDllDirectoryW adds to the library search: it would let the next library come from there.
class DllDirectorySetting
{
  public:
    static constexpr std::wstring_view Name = L"the DLL directory";
    static DllDirectorySetting Capture();
    explicit DllDirectorySetting(std::wstring path) : path_(std::move(path)) {}
    void Restore() const noexcept;
    bool Same(const DllDirectorySetting& other) const noexcept { return path_ == other.path_; }
    std::wstring Describe() const { return path_.empty() ? std::wstring(L"none") : L"\"" + path_ + L"\""; }

  private:
    std::wstring path_;
};

// Which of the system's error boxes the whole process shows (SetErrorMode, not the thread's own).
class ProcessErrorModeSetting
{
  public:
    static constexpr std::wstring_view Name = L"the process's error mode";
    static ProcessErrorModeSetting Capture() noexcept { return ProcessErrorModeSetting(GetErrorMode()); }
    explicit ProcessErrorModeSetting(UINT mode) noexcept : mode_(mode) {}
    void Restore() const noexcept { SetErrorMode(mode_); }
    bool Same(const ProcessErrorModeSetting& other) const noexcept { return mode_ == other.mode_; }
    std::wstring Describe() const;

  private:
    UINT mode_;
};

// The last code that runs when an exception finds no handler: one in a library that is gone would
// jump into nothing at the program's next crash.
class UnhandledFilterSetting
{
  public:
    static constexpr std::wstring_view Name = L"the process's unhandled-exception filter";
    static UnhandledFilterSetting Capture() noexcept;
    explicit UnhandledFilterSetting(LPTOP_LEVEL_EXCEPTION_FILTER filter) noexcept : filter_(filter) {}
    void Restore() const noexcept { SetUnhandledExceptionFilter(filter_); }
    bool Same(const UnhandledFilterSetting& other) const noexcept { return filter_ == other.filter_; }
    std::wstring Describe() const;
    LPTOP_LEVEL_EXCEPTION_FILTER Filter() const noexcept { return filter_; }

  private:
    LPTOP_LEVEL_EXCEPTION_FILTER filter_;
};

using ProcessSettings = StateSnapshot<CurrentDirectorySetting, ProcessErrorModeSetting, DllDirectorySetting>;

} // namespace korvane::libcall
