#pragma once
// Starting, finding and ending the programs that the benchmarks measure.

#include "runtime/win32/HandleOwner.h"

#include <string>

#include <windows.h>

namespace korvane::benchmarks
{

// This executable's folder, ending in a backslash.
std::wstring ExeFolder();

struct StartedProcess
{
    runtime::KernelHandleOwner process;
    runtime::KernelHandleOwner thread;
    DWORD id = 0;
};

// Starts `exe` with `arguments`, shown normally, in `folder` (empty: ours). Throws BenchError when it
// cannot be started.
StartedProcess StartProcess(const std::wstring& exe, const std::wstring& arguments, const std::wstring& folder = {});
// The same with the start-up information given (standard handles, say), inheriting handles if asked.
StartedProcess StartProcess(const std::wstring& exe, const std::wstring& arguments, STARTUPINFOW& startup,
                            bool inheritHandles, const std::wstring& folder = {});

// The visible top-level window of the process `processId` captioned `caption`, or null.
HWND FindVisibleWindow(DWORD processId, const std::wstring& caption);

// Waits (polling every millisecond) until the process shows that window; throws BenchError when the
// process ends first or `timeoutSeconds` pass.
HWND WaitForVisibleWindow(const StartedProcess& started, const std::wstring& caption, double timeoutSeconds);

// Closes the window and waits for its process to end; ends it by force only when it does not.
void CloseAndWait(const StartedProcess& started, HWND window);

// Waits for a process of ours to end and returns its exit code; ends it by force after the timeout.
DWORD WaitForExit(const StartedProcess& started, DWORD timeoutMilliseconds);

} // namespace korvane::benchmarks
