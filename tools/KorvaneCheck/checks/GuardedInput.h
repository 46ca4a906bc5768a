#pragma once
// The input as the library receives it: a NUL-terminated copy on read-only pages that ends exactly
// where an inaccessible page begins, so that reading past its NUL faults instead of passing unnoticed
// and writing to it faults too (even a write that would put the old text back), plus a second copy to
// tell whether the text changed all the same.

#include "runtime/win32/HandleOwner.h"

#include <cstddef>
#include <cstdint>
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
    GuardedInput(const GuardedInput&) = delete;
    GuardedInput& operator=(const GuardedInput&) = delete;

    const wchar_t* Pointer() const noexcept { return text_; }

    // The index of the first code unit (the closing NUL included) that differs from the original.
    std::optional<std::size_t> FirstChange() const noexcept;

    // The code unit now at `index` (the closing NUL is at the text's length).
    wchar_t UnitAt(std::size_t index) const noexcept { return text_[index]; }
    wchar_t OriginalAt(std::size_t index) const noexcept { return original_.c_str()[index]; }

    // Whether `address` lies on the inaccessible page behind the text: a fault there read (or wrote)
    // past the closing NUL.
    bool IsGuardPage(std::uintptr_t address) const noexcept;

    // Whether `address` lies on the read-only pages that hold the text.
    bool IsTextPage(std::uintptr_t address) const noexcept;

    // The index of the code unit at `address` (the closing NUL is at the text's length), or nothing
    // when `address` is not inside the text.
    std::optional<std::size_t> UnitIndexAt(std::uintptr_t address) const noexcept;

    std::size_t Length() const noexcept { return original_.size(); }

  private:
    static void ReleasePages(void* region) noexcept;
    using PagesOwner = runtime::HandleOwner<runtime::NullableHandleTraits<void*, &ReleasePages>>;

    std::wstring original_;
    std::size_t pageSize_ = 0;
    PagesOwner region_;
    std::uintptr_t guard_ = 0;
    wchar_t* text_ = nullptr;
};

// Sees every write to a GuardedInput's pages, also one that the library catches itself: while it
// lives it stands first among the vectored exception handlers, and only takes note. One at a time.
class InputWriteWatch
{
  public:
    explicit InputWriteWatch(const GuardedInput& input) noexcept;
    ~InputWriteWatch();
    InputWriteWatch(const InputWriteWatch&) = delete;
    InputWriteWatch& operator=(const InputWriteWatch&) = delete;

    // The address of the first write to the input while the last watch stood, if there was one.
    static std::optional<std::uintptr_t> FirstWrite() noexcept;

  private:
    void* handler_ = nullptr;
};

} // namespace korvane::tools
