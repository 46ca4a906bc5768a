#pragma once
// What a library may leave behind once it is unloaded, looked for in the child process that ran the
// round: threads still running and a vectored exception handler still registered (the floating-point
// settings are FloatingPointCheck.h's).

#include "runtime/errors/Errors.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

namespace korvane::tools
{

class CheckReport;

// Where the library lay in memory while it was loaded.
struct LibraryImage
{
    std::uintptr_t base = 0;
    std::size_t size = 0;
    std::wstring name;

    static LibraryImage Of(HMODULE library);
    bool Contains(std::uintptr_t address) const noexcept { return address >= base && address - base < size; }
};

// Where `address` lies, for a person: in the unloaded library (with its offset), in another module,
// or in no module.
std::wstring Whereabouts(std::uintptr_t address, const LibraryImage& image);

// The ids of this process's threads now.
std::vector<DWORD> ThreadIds();

// Compares this process's threads with `before` (taken before the load): a thread that is new and
// still running after a short grace is one the library left, unless it is one of the system's own
// workers (started in ntdll.dll: the thread pool, the parallel loader); so is one that ran on into the
// library's code after the unload, where the run time's guard ended it (`lateCalls` names it).
void CheckThreadsLeft(const std::vector<DWORD>& before, const LibraryImage& image,
                      const std::vector<runtime::LateCallRecord>& lateCalls, CheckReport& report);

// Raises a probe exception and sees whether a vectored exception handler of the unloaded library
// still meets it. A handler in memory that is gone would fault; the probe catches that fault and goes
// on as if the handler had declined, so that the report can name it. If the probe goes wrong all the
// same, the process ends: this runs only in a child process.
void CheckHandlersLeft(const LibraryImage& image, CheckReport& report);

} // namespace korvane::tools
