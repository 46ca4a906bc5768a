/*
 * Ties a module's unloading to the lifetime of one object, which may be moved but not copied.
 */
#pragma once

#include <utility>

#include <windows.h>

// Owns a module handle from LoadLibraryW and unloads it exactly once.
class LoadedLibrary
{
  public:
    explicit LoadedLibrary(HMODULE handle) noexcept : handle_(handle) {}
    ~LoadedLibrary()
    {
        if (handle_ != nullptr)
            FreeLibrary(handle_);
    }
    // The source is left null, so its destructor frees nothing and the library is unloaded by the
    // new owner only.
    LoadedLibrary(LoadedLibrary&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    LoadedLibrary& operator=(LoadedLibrary&&) = delete;
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    explicit operator bool() const noexcept { return handle_ != nullptr; }
    HMODULE Handle() const noexcept { return handle_; }

  private:
    HMODULE handle_;
};
