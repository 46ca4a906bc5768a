#pragma once
// Owners for what only the resource tests hold: an activation context built from the manifest, and the
// COM objects of the XML reader. The program's own owners are in runtime/win32/HandleOwner.h.

#include "runtime/win32/HandleOwner.h"

#include <windows.h>

namespace korvane::tests::resources
{

template <typename Interface> struct ComObjectTraits
{
    using Handle = Interface*;
    static constexpr Handle None() noexcept { return nullptr; }
    static bool IsSet(Handle object) noexcept { return object != nullptr; }
    static void Close(Handle object) noexcept { object->Release(); }
};

using ActivationContextOwner = runtime::HandleOwner<runtime::NullableHandleTraits<HANDLE, &ReleaseActCtx>>;
template <typename Interface> using ComObjectOwner = runtime::HandleOwner<ComObjectTraits<Interface>>;

} // namespace korvane::tests::resources
