#pragma once
// How many kernel handles a process holds, counted the same way by the soak benchmark and the
// checker.

#include <cstddef>

#include <windows.h>

namespace korvane::runtime
{

// The open kernel handles of the process `processId` (this process's own id works too), counted in
// the system's handle table (NtQuerySystemInformation, SystemExtendedHandleInformation):
// GetProcessHandleCount reports 0 for every process under Wine 8, the table is right on Windows and
// Wine alike. Throws Error when the table cannot be read.
std::size_t CountProcessHandles(DWORD processId);

} // namespace korvane::runtime
