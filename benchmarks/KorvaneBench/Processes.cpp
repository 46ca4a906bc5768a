#include "benchmarks/KorvaneBench/Processes.h"

#include "benchmarks/KorvaneBench/Measure.h"
#include "inspect/ProcessStart.h"

#include "runtime/win32/ModuleName.h"
#include "runtime/win32/TextEncoding.h"

namespace korvane::benchmarks
{

std::wstring ExeFolder()
{
    const std::wstring path = runtime::ExecutablePath();
    // Keeps the separator: "C:\b\x.exe" has its last one at 4, so five characters stay. Without a
    // separator npos + 1 is 0 and the result is empty.
    return path.substr(0, path.find_last_of(L"\\/") + 1);
}

StartedProcess StartProcess(const std::wstring& exe, const std::wstring& arguments, STARTUPINFOW& startup,
                            bool inheritHandles, const std::wstring& folder)
{
    PROCESS_INFORMATION info{};
    std::wstring commandLine = L"\"" + exe + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    if (!inspect::StartProcessPatiently(exe.c_str(), commandLine.data(), inheritHandles ? TRUE : FALSE, 0,
                                        folder.empty() ? nullptr : folder.c_str(), &startup, &info))
        throw FailedCall(L"cannot start " + exe);
    StartedProcess started;
    started.process = runtime::KernelHandleOwner(info.hProcess);
    started.thread = runtime::KernelHandleOwner(info.hThread);
    started.id = info.dwProcessId;
    return started;
}

StartedProcess StartProcess(const std::wstring& exe, const std::wstring& arguments, const std::wstring& folder)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    return StartProcess(exe, arguments, startup, false, folder);
}

HWND FindVisibleWindow(DWORD processId, const std::wstring& caption)
{
    struct Search
    {
        DWORD processId;
        const std::wstring& caption;
        HWND found = nullptr;
    } search{processId, caption};
    // Returning FALSE ends the enumeration, so the first match is kept.
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(context);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != s.processId || !IsWindowVisible(window))
                return TRUE;
            // Holds 63 characters and the NUL; a longer caption arrives cut off and cannot equal
            // the one searched for.
            wchar_t text[64] = L"";
            GetWindowTextW(window, text, static_cast<int>(std::size(text)));
            if (s.caption != text)
                return TRUE;
            s.found = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND WaitForVisibleWindow(const StartedProcess& started, const std::wstring& caption, double timeoutSeconds)
{
    const double deadline = Now() + timeoutSeconds;
    for (;;)
    {
        if (const HWND window = FindVisibleWindow(started.id, caption))
            return window;
        // Doubles as the polling pause: returns at once if the process has ended.
        if (WaitForSingleObject(started.process.Get(), 1) == WAIT_OBJECT_0)
            throw BenchError("the process ended without showing its window \"" + runtime::ToUtf8(caption) + "\"");
        // Tested after a look at the windows, so even a timeout of 0 looks once.
        if (Now() > deadline)
            throw BenchError("no window \"" + runtime::ToUtf8(caption) + "\" appeared");
    }
}

DWORD WaitForExit(const StartedProcess& started, DWORD timeoutMilliseconds)
{
    if (WaitForSingleObject(started.process.Get(), timeoutMilliseconds) != WAIT_OBJECT_0)
    {
        // TerminateProcess only starts the ending, hence the second wait, which is limited too.
        // The caller gets an exception and not the code 255.
        TerminateProcess(started.process.Get(), 255);
        WaitForSingleObject(started.process.Get(), 5000);
        throw BenchError("a process did not end in time and was ended by force");
    }
    DWORD code = 0;
    GetExitCodeProcess(started.process.Get(), &code);
    return code;
}

void CloseAndWait(const StartedProcess& started, HWND window)
{
    // Posted, not sent: a window that is slow to close cannot hold this process beyond the limit
    // of the wait.
    PostMessageW(window, WM_CLOSE, 0, 0);
    WaitForExit(started, 10000);
}

} // namespace korvane::benchmarks
