#pragma once
// The input as the library receives it: a NUL-terminated copy that ends exactly where an
// inaccessible page begins, so that reading past its NUL faults instead of passing unnoticed, plus
// a second copy to tell whether the library wrote to it.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::tools
{

class GuardedInput
{
  public:
    // Throws runtime::OutOfMemory when the pages cannot be had.
    explicit GuardedInput(std::wstring_view text);
    ~GuardedInput();
    GuardedInput(const GuardedInput&) = delete;
    GuardedInput& operator=(const GuardedInput&) = delete;

    const wchar_t* Pointer() const noexcept { return text_; }

    // The index of the first code unit (the closing NUL included) that differs from the original.
    std::optional<std::size_t> FirstChange() const noexcept;

    // The code unit now at `index` (the closing NUL is at the text's length).
    wchar_t UnitAt(std::size_t index) const noexcept { return text_[index]; }
    wchar_t OriginalAt(std::size_t index) const noexcept { return original_.c_str()[index]; }

    // Whether a fault message names an address of the inaccessible page behind the text.
    bool NamesGuardPage(std::wstring_view faultMessage) const;

  private:
    std::wstring original_;
    void* region_ = nullptr;
    char* guard_ = nullptr;
    wchar_t* text_ = nullptr;
};

} // namespace korvane::tools
