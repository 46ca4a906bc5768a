#pragma once
// The last line of defence against a library that left something behind which the session could not
// see: once a library has been unloaded, a call into the memory where it lay is caught before
// anything there runs. A call made the usual way (its return address in loaded code) returns 0 to its
// caller at once; a thread that runs on where the library's code was is ended, unless it is the thread
// that ran the library, which nothing can save. Each library's first such call is kept to be reported.

#include "runtime/errors/Errors.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <windows.h>

namespace korvane::runtime
{

// Watches [base, base + size), where the library `name` lay until now, from now on. `reportTo` is the
// thread that ran the library: it is woken (a WM_NULL thread message) when a call comes, so that its
// message loop can report it.
void WatchUnloadedLibrary(std::uintptr_t base, std::size_t size, const std::wstring& name, DWORD reportTo);

// Something new has been loaded over [base, base + size): what is called there now is its own.
void ForgetUnloadedRange(std::uintptr_t base, std::size_t size) noexcept;

// The first late call into a library not yet taken, if there is one.
std::optional<LateCallRecord> TakeLateCall();

} // namespace korvane::runtime
