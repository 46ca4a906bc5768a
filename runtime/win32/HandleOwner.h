#pragma once
// One owner for every kind of handle the program and its tools hold: a module, a kernel handle, a GDI
// object, a device context, an icon, memory from LocalAlloc (the tests add kinds of their own). Each
// kind is a small traits struct saying what "none" is and how the handle is given back; the owner
// gives it back exactly once, is movable and not copyable.

#include <utility>

#include <windows.h>

namespace korvane::runtime
{

template <typename Traits> class HandleOwner
{
  public:
    using Handle = typename Traits::Handle;

    HandleOwner() noexcept = default;
    explicit HandleOwner(Handle handle) noexcept : handle_(handle) {}
    ~HandleOwner() { Reset(); }
    HandleOwner(HandleOwner&& other) noexcept : handle_(other.Release()) {}
    HandleOwner& operator=(HandleOwner&& other) noexcept
    {
        if (this != &other)
        {
            Reset();
            handle_ = other.Release();
        }
        return *this;
    }
    HandleOwner(const HandleOwner&) = delete;
    HandleOwner& operator=(const HandleOwner&) = delete;

    Handle Get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return Traits::IsSet(handle_); }

    // Gives the handle back now; the owner then holds none.
    void Reset() noexcept
    {
        if (Traits::IsSet(handle_))
            Traits::Close(std::exchange(handle_, Traits::None()));
    }

    // Stops owning the handle and returns it to the caller, who now gives it back.
    [[nodiscard]] Handle Release() noexcept { return std::exchange(handle_, Traits::None()); }

  private:
    Handle handle_ = Traits::None();
};

// A handle type whose only empty value is null.
template <typename H, auto CloseFunction> struct NullableHandleTraits
{
    using Handle = H;
    static constexpr Handle None() noexcept { return nullptr; }
    static bool IsSet(Handle handle) noexcept { return handle != nullptr; }
    static void Close(Handle handle) noexcept { CloseFunction(handle); }
};

// Kernel handles: some functions return null for none, others INVALID_HANDLE_VALUE.
struct KernelHandleTraits
{
    using Handle = HANDLE;
    static constexpr Handle None() noexcept { return nullptr; }
    static bool IsSet(Handle handle) noexcept { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void Close(Handle handle) noexcept { CloseHandle(handle); }
};

inline void FreeLocalMemory(void* memory) noexcept
{
    LocalFree(memory);
}

inline void ReleaseScreenDeviceContext(HDC screen) noexcept
{
    ReleaseDC(nullptr, screen);
}

using ModuleOwner = HandleOwner<NullableHandleTraits<HMODULE, &FreeLibrary>>;
using KernelHandleOwner = HandleOwner<KernelHandleTraits>;
template <typename GdiObject> using GdiObjectOwner = HandleOwner<NullableHandleTraits<GdiObject, &DeleteObject>>;
using FontOwner = GdiObjectOwner<HFONT>;
using DeviceContextOwner = HandleOwner<NullableHandleTraits<HDC, &DeleteDC>>;
using ScreenDeviceContextOwner = HandleOwner<NullableHandleTraits<HDC, &ReleaseScreenDeviceContext>>; // GetDC(nullptr)
using IconOwner = HandleOwner<NullableHandleTraits<HICON, &DestroyIcon>>;
template <typename T> using LocalMemoryOwner = HandleOwner<NullableHandleTraits<T*, &FreeLocalMemory>>;

} // namespace korvane::runtime
