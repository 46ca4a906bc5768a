#include "tools/KorvaneCheck/ChildProcess.h"

#include "runtime/Errors.h"
#include "runtime/HandleOwner.h"
#include "runtime/ModuleName.h"
#include "runtime/SystemError.h"
#include "tools/KorvaneCheck/ChildMain.h"

#include <algorithm>
#include <string>

namespace korvane::tools
{
namespace
{

// How often the parent looks whether the child has written something new.
constexpr DWORD PollMilliseconds = 50;

// How long the child may take to write its first record, which it does before it loads the library:
// the time a cold Wine needs to start a process, not the library's.
constexpr DWORD StartMilliseconds = 60 * 1000;

// The exit code of a child that the checker ended because it ran out of time.
constexpr UINT TimedOutExit = 0x4B435430; // "KCT0"

SECURITY_ATTRIBUTES Inheritable()
{
    SECURITY_ATTRIBUTES attributes{};
    attributes.nLength = sizeof attributes;
    attributes.bInheritHandle = TRUE;
    return attributes;
}

// A temporary file for the child's records, removed when the last handle to it closes.
runtime::KernelHandleOwner RecordsFile()
{
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"kvc", 0, name) == 0)
        throw runtime::Error(runtime::FailedCallText(L"No temporary file for a child's records"));
    SECURITY_ATTRIBUTES inherit = Inheritable();
    runtime::KernelHandleOwner file(
        CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!file)
        throw runtime::Error(runtime::FailedCallText(L"No temporary file for a child's records"));
    return file;
}

// The job that ends the child and all it started when its handle closes.
runtime::KernelHandleOwner KillingJob()
{
    runtime::KernelHandleOwner job(CreateJobObjectW(nullptr, nullptr));
    if (!job)
        throw runtime::Error(runtime::FailedCallText(L"No job for a child process"));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return job;
}

LONGLONG FileSize(HANDLE file)
{
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    return size.QuadPart;
}

std::string ReadAll(HANDLE file)
{
    std::string content(static_cast<std::size_t>(FileSize(file)), '\0');
    LARGE_INTEGER start{};
    SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
    DWORD read = 0;
    if (!content.empty() && !ReadFile(file, content.data(), static_cast<DWORD>(content.size()), &read, nullptr))
        read = 0;
    content.resize(read);
    return content;
}

} // namespace

// How long to wait for a child that was told to end.
constexpr DWORD TerminateWaitMilliseconds = 5000;

ChildEnd RunChildProcess(std::wstring_view task, const std::wstring& libraryPath, DWORD timeoutMilliseconds)
{
    const runtime::KernelHandleOwner records = RecordsFile();
    SECURITY_ATTRIBUTES inherit = Inheritable();
    // The library's own output, if it prints, goes nowhere: the report is the parent's.
    const runtime::KernelHandleOwner nul(CreateFileW(
        L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr));
    const runtime::KernelHandleOwner job = KillingJob();

    const std::wstring exe = runtime::ExecutablePath();
    std::wstring commandLine = L"\"" + exe + L"\" " + std::wstring(ChildSwitch) + L" " + std::wstring(task) + L" " +
                               std::to_wstring(reinterpret_cast<std::uintptr_t>(records.Get())) + L" \"" + libraryPath +
                               L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul.Get();
    startup.hStdOutput = nul.Get();
    startup.hStdError = nul.Get();
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED | DETACHED_PROCESS,
                        nullptr, nullptr, &startup, &started))
        throw runtime::Error(runtime::FailedCallText(L"The checker's child process could not be started"));
    const runtime::KernelHandleOwner process(started.hProcess);
    const runtime::KernelHandleOwner thread(started.hThread);
    AssignProcessToJobObject(job.Get(), process.Get());
    ResumeThread(thread.Get());

    ChildEnd end;
    LONGLONG written = 0;
    ULONGLONG lastProgress = GetTickCount64();
    while (WaitForSingleObject(process.Get(), PollMilliseconds) == WAIT_TIMEOUT)
    {
        const LONGLONG size = FileSize(records.Get());
        const ULONGLONG now = GetTickCount64();
        if (size != written)
        {
            written = size;
            lastProgress = now;
        }
        else if (now - lastProgress >=
                 (written == 0 ? std::max(StartMilliseconds, timeoutMilliseconds) : timeoutMilliseconds))
        {
            end.timedOut = true;
            TerminateJobObject(job.Get(), TimedOutExit);
            TerminateProcess(process.Get(), TimedOutExit);
            // Bounded: a process the system cannot end must not hold up the whole report.
            WaitForSingleObject(process.Get(), TerminateWaitMilliseconds);
            break;
        }
    }
    DWORD code = 0;
    GetExitCodeProcess(process.Get(), &code);
    end.exitCode = code;
    end.records = ParseRecords(ReadAll(records.Get()));
    return end;
}

} // namespace korvane::tools
