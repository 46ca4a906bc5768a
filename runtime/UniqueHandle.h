/*
 * Ties a Windows handle to one owner that can be moved but not copied.
 */
#pragma once

#include <utility>

#include <windows.h>

namespace rtl
{

// Owns a kernel handle and closes it once.
class UniqueHandle
{
  public:
    UniqueHandle() = default;
    explicit UniqueHandle(HANDLE handle) noexcept : handle_(handle) {}
    ~UniqueHandle()
    {
        // Windows calls report failure with either value, so both count as holding nothing.
        if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        // The temporary leaves with the old handle and closes it; moving an object onto itself
        // keeps its handle.
        UniqueHandle(std::move(other)).Swap(*this);
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    HANDLE Get() const noexcept { return handle_; }
    void Swap(UniqueHandle& other) noexcept { std::swap(handle_, other.handle_); }

  private:
    HANDLE handle_ = nullptr;
};

} // namespace rtl
