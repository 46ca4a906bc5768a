#pragma once
// The system functions the session stands between a library and the system for: the library's calls
// to them (imported, looked up, or read from an export table: ExportRoutes.h) reach the session's own
// function of the same signature, which calls the system's and writes down what the library made
// (Registrations.h). A group of them per file: WindowCalls.cpp, PoolCalls.cpp, ThreadCalls.cpp,
// LoaderCalls.cpp, SyncCalls.cpp, WaitableTimerCalls.cpp.

#include <atomic>
#include <cstdint>
#include <span>

namespace korvane::libcall
{

struct InterposedFunction
{
    const char* name; // as a library imports it
    void* own;        // the session's function
    // Where the system's function is kept when the program does not import it itself (COM's): the
    // address the library's import held, or GetProcAddress found. Null for the others, which the
    // session's function calls through the program's own imports.
    std::atomic<void*>* system = nullptr;
};

// What a table of them holds for the session's function `function`.
template <typename Function> void* Own(Function function) noexcept
{
    return reinterpret_cast<void*>(function);
}

// An object's or a function's address as the registrations keep it.
inline std::uintptr_t Address(const void* pointer) noexcept
{
    return reinterpret_cast<std::uintptr_t>(pointer);
}

template <typename Function> std::uintptr_t CodeAddress(Function function) noexcept
{
    return reinterpret_cast<std::uintptr_t>(reinterpret_cast<void*>(function));
}

std::span<const InterposedFunction> WindowCalls();
std::span<const InterposedFunction> PoolCalls();
std::span<const InterposedFunction> ThreadCalls();
std::span<const InterposedFunction> LoaderCalls();
std::span<const InterposedFunction> SyncCalls();
std::span<const InterposedFunction> WaitableTimerCalls();

// Every one of them, by name.
std::span<const InterposedFunction> AllInterposed() noexcept;

// The session's function for the system function `name`, or null when it watches none of that name.
const InterposedFunction* FindInterposed(const char* name) noexcept;

// The session's function to put in place of the system's function `name`, found at `found` (the
// system's, or its route: ExportRoutes.h); null when it has none. Keeps the system's address where the
// session's function needs it.
void* InterposeFor(const char* name, void* found) noexcept;

// The same for the function at `found`, however the library came to it: through a DLL of its own
// that forwards `name` to the system's function, or by ordinal (`name` null), when the address is in a
// system module and is that module's export of a function the session watches; null otherwise.
void* InterposeAt(const char* name, void* found) noexcept;

} // namespace korvane::libcall
