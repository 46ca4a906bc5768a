/*
 * Places a text so that its NUL fills the last bytes before a page without access, then tells
 * whether the copy was changed and whether a fault hit that page. The constructor does all the
 * allocation, and the other methods rely on its pointers staying as it set them until the
 * destructor gives the region back.
 */
#include "tools/KorvaneCheck/GuardedInput.h"

#include "runtime/Errors.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <windows.h>

namespace korvane::tools
{
namespace
{

std::size_t PageSize()
{
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwPageSize;
}

} // namespace

GuardedInput::GuardedInput(std::wstring_view text) : original_(text)
{
    const std::size_t page = PageSize();
    const std::size_t bytes = (original_.size() + 1) * sizeof(wchar_t);
    // Rounds up to whole pages: with pages of 4096 bytes, 2047 units and the NUL need one page,
    // 2048 units need two.
    const std::size_t dataPages = (bytes + page - 1) / page;
    // Reserve one page more than is committed: touching that page faults.
    region_ = VirtualAlloc(nullptr, (dataPages + 1) * page, MEM_RESERVE, PAGE_NOACCESS);
    if (region_ == nullptr || VirtualAlloc(region_, dataPages * page, MEM_COMMIT, PAGE_READWRITE) == nullptr)
    {
        // The destructor does not run when the constructor throws, so a region that was reserved
        // but not committed is released here.
        if (region_ != nullptr)
            VirtualFree(region_, 0, MEM_RELEASE);
        throw runtime::OutOfMemory();
    }
    guard_ = static_cast<char*>(region_) + dataPages * page;
    text_ = reinterpret_cast<wchar_t*>(guard_ - bytes);
    std::memcpy(text_, original_.c_str(), bytes);
}

GuardedInput::~GuardedInput()
{
    VirtualFree(region_, 0, MEM_RELEASE);
}

std::optional<std::size_t> GuardedInput::FirstChange() const noexcept
{
    const wchar_t* const original = original_.c_str();
    for (std::size_t i = 0; i <= original_.size(); ++i)
        if (text_[i] != original[i])
            return i;
    return std::nullopt;
}

bool GuardedInput::NamesGuardPage(std::wstring_view faultMessage) const
{
    // The run time's exception keeps only the text of a fault, which spells the address that was
    // touched as "address" and 16 hexadecimal digits.
    const auto guard = reinterpret_cast<std::uintptr_t>(guard_);
    const std::uintptr_t guardEnd = guard + PageSize();
    constexpr std::wstring_view word = L"address ";
    for (std::size_t at = faultMessage.find(word); at != std::wstring_view::npos; at = faultMessage.find(word, at + 1))
    {
        const std::wstring digits(faultMessage.substr(at + word.size(), 16));
        wchar_t* end = nullptr;
        const std::uintptr_t address = std::wcstoull(digits.c_str(), &end, 16);
        // All 16 digits must have been read, so "address " before other text is passed over and
        // the search goes on. The range leaves out guardEnd, the first byte behind the page.
        if (end == digits.c_str() + 16 && address >= guard && address < guardEnd)
            return true;
    }
    return false;
}

} // namespace korvane::tools
