#include "tools/KorvaneCheck/checks/GuardedInput.h"

#include "runtime/errors/Errors.h"

#include <atomic>
#include <cstring>

#include <windows.h>

namespace korvane::tools
{
namespace
{

std::atomic<const GuardedInput*> watched{nullptr};
std::atomic<std::uintptr_t> firstWrite{0};

LONG CALLBACK WatchWrites(EXCEPTION_POINTERS* pointers)
{
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    const GuardedInput* const input = watched;
    if (input != nullptr && record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2 &&
        record.ExceptionInformation[0] == 1 && input->IsTextPage(record.ExceptionInformation[1]))
    {
        std::uintptr_t none = 0;
        firstWrite.compare_exchange_strong(none, record.ExceptionInformation[1]);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

std::size_t PageSize()
{
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return info.dwPageSize;
}

} // namespace

GuardedInput::GuardedInput(std::wstring_view text) : original_(text), pageSize_(PageSize())
{
    const std::size_t bytes = (original_.size() + 1) * sizeof(wchar_t);
    const std::size_t dataPages = (bytes + pageSize_ - 1) / pageSize_;
    // Reserve one page more than is committed: touching that page faults.
    region_ = PagesOwner(VirtualAlloc(nullptr, (dataPages + 1) * pageSize_, MEM_RESERVE, PAGE_NOACCESS));
    if (!region_ || VirtualAlloc(region_.Get(), dataPages * pageSize_, MEM_COMMIT, PAGE_READWRITE) == nullptr)
        throw runtime::OutOfMemory();
    char* const guard = static_cast<char*>(region_.Get()) + dataPages * pageSize_;
    guard_ = reinterpret_cast<std::uintptr_t>(guard);
    text_ = reinterpret_cast<wchar_t*>(guard - bytes);
    std::memcpy(text_, original_.c_str(), bytes);
    DWORD previous = 0;
    if (!VirtualProtect(region_.Get(), dataPages * pageSize_, PAGE_READONLY, &previous))
        throw runtime::OutOfMemory();
}

void GuardedInput::ReleasePages(void* region) noexcept
{
    VirtualFree(region, 0, MEM_RELEASE);
}

std::optional<std::size_t> GuardedInput::FirstChange() const noexcept
{
    const wchar_t* const original = original_.c_str();
    for (std::size_t i = 0; i <= original_.size(); ++i)
        if (text_[i] != original[i])
            return i;
    return std::nullopt;
}

bool GuardedInput::IsGuardPage(std::uintptr_t address) const noexcept
{
    return address >= guard_ && address - guard_ < pageSize_;
}

bool GuardedInput::IsTextPage(std::uintptr_t address) const noexcept
{
    return address >= reinterpret_cast<std::uintptr_t>(region_.Get()) && address < guard_;
}

std::optional<std::size_t> GuardedInput::UnitIndexAt(std::uintptr_t address) const noexcept
{
    const auto start = reinterpret_cast<std::uintptr_t>(text_);
    if (address < start || address >= guard_)
        return std::nullopt;
    return (address - start) / sizeof(wchar_t);
}

InputWriteWatch::InputWriteWatch(const GuardedInput& input) noexcept
{
    watched = &input;
    firstWrite = 0;
    handler_ = AddVectoredExceptionHandler(1, &WatchWrites);
}

InputWriteWatch::~InputWriteWatch()
{
    if (handler_ != nullptr)
        RemoveVectoredExceptionHandler(handler_);
    watched = nullptr;
}

std::optional<std::uintptr_t> InputWriteWatch::FirstWrite() noexcept
{
    const std::uintptr_t address = firstWrite;
    return address != 0 ? std::optional(address) : std::nullopt;
}

} // namespace korvane::tools
