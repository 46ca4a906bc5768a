#pragma once
// Starting a process the way the checker starts its children, so that the checker's benchmark can
// start its floor's processes the very same way: suspended, with no console of its own, its standard
// handles on the NUL device, inheriting only the handles named, in a job that ends it and every
// process it starts when the job's handle closes, and resumed once it is in the job.

#include "runtime/win32/HandleOwner.h"

#include <span>
#include <string>

#include <windows.h>

namespace korvane::inspect
{

// A job that ends its processes when its handle closes. Throws runtime::Error when there is none.
runtime::KernelHandleOwner KillingJob();

// The NUL device, opened to be inherited. Throws runtime::Error when it cannot be opened.
runtime::KernelHandleOwner InheritableNul();

// A process that was started, or the error that kept it from starting.
struct DetachedProcess
{
    runtime::KernelHandleOwner process;
    DWORD error = ERROR_SUCCESS;
};

// One try of CreateProcessW for `exe` with `commandLine`; `inherited` must hold `nul` and every other
// inheritable handle the process is to have. A failed start is left to the caller to try again
// (StartFailureMayPass says whether that may help). Throws runtime::Error when the list of handles
// cannot be made.
DetachedProcess StartDetachedInJob(const std::wstring& exe, std::wstring commandLine, std::span<const HANDLE> inherited,
                                   HANDLE nul, HANDLE job);

} // namespace korvane::inspect
