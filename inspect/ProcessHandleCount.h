#pragma once
// How many kernel handles a process holds, counted the same way by the soak benchmark, the checker's
// leak series, the samples' load-cycle host and the library call's test.

#include <cstddef>

#include <windows.h>

namespace korvane::inspect
{

// The open kernel handles of the process `processId` (this process's own id works too). Windows
// counts them itself (GetProcessHandleCount). Wine 8 reports 0 there, so under Wine each handle value
// is asked about in turn, in the process's own handle table, until a long run of free values: Wine
// hands out the lowest free value first, so live handles lie below such a run. The system-wide handle
// table (NtQuerySystemInformation with SystemExtendedHandleInformation) is not read: under Wine 8 that
// request crashes the wineserver now and then while another process of the prefix is starting.
// Throws Error when the process cannot be opened.
std::size_t CountProcessHandles(DWORD processId);

} // namespace korvane::inspect
