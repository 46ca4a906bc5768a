#include "tests/window/KorvaneProcess.h"

#include "inspect/ProcessStart.h"
#include "tests/window/DriverError.h"

#include <vector>

namespace korvane::tests::window
{

KorvaneProcess::KorvaneProcess(const LaunchOptions& options)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (options.showCommand)
    {
        startup.dwFlags = STARTF_USESHOWWINDOW;
        startup.wShowWindow = *options.showCommand;
    }
    std::wstring quoted = L"\"" + options.executable + L"\"";
    const wchar_t* const directory = options.workingDirectory.empty() ? nullptr : options.workingDirectory.c_str();
    if (options.watchUnloadedCode)
    {
        watch_ = std::make_unique<UnloadedCodeWatch>(options.executable, quoted, directory, startup);
        HANDLE process = nullptr;
        DuplicateHandle(GetCurrentProcess(), watch_->Process(), GetCurrentProcess(), &process, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        process_ = runtime::KernelHandleOwner(process);
        id_ = watch_->Id();
        return;
    }
    // CreateProcessW may write into the command line, so it gets a buffer of its own.
    std::vector<wchar_t> commandLine(quoted.begin(), quoted.end());
    commandLine.push_back(L'\0');

    PROCESS_INFORMATION started{};
    if (!inspect::StartProcessPatiently(options.executable.c_str(), commandLine.data(), FALSE, 0, directory, &startup,
                                        &started))
        throw FailedCall(L"cannot start " + options.executable);
    const runtime::KernelHandleOwner thread(started.hThread);
    process_ = runtime::KernelHandleOwner(started.hProcess);
    id_ = started.dwProcessId;
}

KorvaneProcess::~KorvaneProcess()
{
    // An object that was moved from holds no handle and must leave the process to its new owner.
    if (process_ && !HasEnded())
    {
        TerminateProcess(process_.Get(), 1);
        // TerminateProcess returns before the process is gone, so up to ten seconds are given for
        // it to finish.
        WaitForSingleObject(process_.Get(), 10000);
    }
}

std::vector<std::string> KorvaneProcess::CallsIntoUnloaded() const
{
    return watch_ ? watch_->CallsIntoUnloaded() : std::vector<std::string>();
}

bool KorvaneProcess::HasEnded() const
{
    return WaitForSingleObject(process_.Get(), 0) == WAIT_OBJECT_0;
}

std::optional<DWORD> KorvaneProcess::WaitForExit(DWORD milliseconds) const
{
    // A failed wait gives nothing, just as a timeout does.
    if (WaitForSingleObject(process_.Get(), milliseconds) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    GetExitCodeProcess(process_.Get(), &code);
    return code;
}

} // namespace korvane::tests::window
