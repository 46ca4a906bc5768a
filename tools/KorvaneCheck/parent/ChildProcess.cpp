#include "tools/KorvaneCheck/parent/ChildProcess.h"

#include "inspect/DetachedStart.h"
#include "inspect/ProcessStart.h"

#include "runtime/errors/Errors.h"
#include "runtime/win32/HandleOwner.h"
#include "runtime/win32/ModuleName.h"
#include "runtime/win32/SystemError.h"
#include "tools/KorvaneCheck/shared/CheckInputs.h"
#include "tools/KorvaneCheck/shared/ChildCommand.h"
#include "tools/KorvaneCheck/shared/Minidump.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::tools
{

// What one start of a child made: its records file, the NUL device it writes to, its job, the event it
// waits for when it was started ahead of its turn, and the process.
struct ChildStart
{
    runtime::KernelHandleOwner records;
    runtime::KernelHandleOwner nul;
    runtime::KernelHandleOwner job;
    runtime::KernelHandleOwner turn;
    inspect::DetachedProcess child;
};

namespace
{

// How often the parent looks whether the child has written something new.
constexpr DWORD PollMilliseconds = 50;

// How long the child may take to write its first record, which it does before it loads the library:
// the time a cold Wine needs to start a process, not the library's.
constexpr DWORD StartMilliseconds = 60 * 1000;

// How long to wait for a child that was told to end.
constexpr DWORD TerminateWaitMilliseconds = 5000;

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

// The event a child started ahead of its turn waits for, to be inherited.
runtime::KernelHandleOwner TurnEvent()
{
    SECURITY_ATTRIBUTES inherit = Inheritable();
    runtime::KernelHandleOwner event(CreateEventW(&inherit, TRUE, FALSE, nullptr));
    if (!event)
        throw runtime::Error(runtime::FailedCallText(L"No event for a child's turn"));
    return event;
}

// The child inherits the records file, the NUL device and its turn's event (when it is started ahead),
// not every inheritable handle the checker happens to hold.
ChildStart StartChild(ChildTask task, bool ahead)
{
    ChildStart start{RecordsFile(),
                     inspect::InheritableNul(),
                     inspect::KillingJob(),
                     ahead ? TurnEvent() : runtime::KernelHandleOwner(),
                     {}};
    const std::wstring exe = runtime::ExecutablePath();
    task.records = reinterpret_cast<std::uintptr_t>(start.records.Get());
    task.turn = reinterpret_cast<std::uintptr_t>(start.turn.Get());
    std::vector<HANDLE> inherited{start.records.Get(), start.nul.Get()};
    if (start.turn)
        inherited.push_back(start.turn.Get());
    start.child =
        inspect::StartDetachedInJob(exe, L"\"" + exe + L"\" " + std::wstring(ChildSwitch) + L" " + task.Words(),
                                    inherited, start.nul.Get(), start.job.Get());
    return start;
}

// The name of a hung child's minidump: its round and "hang".
std::wstring HangDumpPath(const ChildTask& task)
{
    if (task.dumpFolder.empty())
        return {};
    std::wstring round = task.kind == ChildTask::Kind::Leaks       ? L"leaks"
                         : task.kind == ChildTask::Kind::Generated ? L"generated"
                         : !task.inputFile.empty()                 ? L"file"
                                                                   : FixedInputs()[task.number].key;
    return MinidumpPath(task.dumpFolder, task.library, round + L"-hang");
}

// Waits for the child until it ends, or until it has written nothing for longer than its limit; a
// child that hangs is written to `dumpPath` first, if there is one.
ChildEnd WaitForChild(HANDLE process, HANDLE records, HANDLE job, DWORD timeoutMilliseconds,
                      const std::wstring& dumpPath)
{
    ChildEnd end;
    LONGLONG written = 0;
    ULONGLONG lastProgress = GetTickCount64();
    while (WaitForSingleObject(process, PollMilliseconds) == WAIT_TIMEOUT)
    {
        const LONGLONG size = FileSize(records);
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
            if (!dumpPath.empty() && MinidumpWriter().Write(process, dumpPath))
                end.dump = dumpPath;
            TerminateJobObject(job, TimedOutExit);
            TerminateProcess(process, TimedOutExit);
            // Bounded: a process the system cannot end must not hold up the whole report.
            WaitForSingleObject(process, TerminateWaitMilliseconds);
            break;
        }
    }
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    end.exitCode = code;
    end.records = ParseRecords(ReadAll(records));
    return end;
}

// One try: nothing when the child could not be started, or was lost before it wrote its first record
// (which it does before anything else, so no library was involved), in a way that may pass. The child
// is `started` when it was started ahead of its turn, and started now otherwise.
std::optional<ChildEnd> TryRound(const ChildTask& task, DWORD timeoutMilliseconds, std::wstring& whyNot,
                                 std::unique_ptr<ChildStart> started)
{
    // The library's own output, if it prints, goes to the NUL device: the report is the parent's.
    const ChildStart start = started ? std::move(*started) : StartChild(task, false);
    const inspect::DetachedProcess& child = start.child;
    const HANDLE records = start.records.Get();
    if (!child.process)
    {
        whyNot = L"the checker's child process could not be started (" + runtime::SystemErrorText(child.error) + L")";
        if (!inspect::StartFailureMayPass(child.error))
            throw runtime::Error(L"The checker's child process could not be started (" +
                                 runtime::SystemErrorText(child.error) + L")");
        return std::nullopt;
    }
    ChildEnd end = WaitForChild(child.process.Get(), records, start.job.Get(), timeoutMilliseconds, HangDumpPath(task));
    // A child without a single record never reached the library (its first record comes before the
    // load): it was lost, or the system took longer than a minute to start it, as Wine now and then
    // does on a busy machine. Either may pass.
    if (end.records.empty())
    {
        whyNot = end.timedOut ? L"the checker's child process wrote nothing within " +
                                    std::to_wstring(StartMilliseconds / 1000) + L" s of its start"
                              : L"the checker's child process ended before it began (exit code " +
                                    std::to_wstring(end.exitCode) + L")";
        return std::nullopt;
    }
    return end;
}

ChildEnd RunChild(const ChildTask& task, DWORD timeoutMilliseconds, std::unique_ptr<ChildStart> started)
{
    std::vector<std::wstring> retries;
    std::wstring whyNot;
    std::optional<ChildEnd> end = inspect::Patiently(
        [&] { return TryRound(task, timeoutMilliseconds, whyNot, std::move(started)); },
        [&](int attempt) {
            retries.push_back(L"Try " + std::to_wstring(attempt) + L" of " + std::to_wstring(inspect::StartTries) +
                              L": " + whyNot + L"; trying again in " +
                              std::to_wstring(inspect::RetryPauseMilliseconds(attempt)) + L" ms.");
        });
    if (!end)
        throw runtime::Error(L"After " + std::to_wstring(inspect::StartTries) + L" tries: " + whyNot);
    end->retries = std::move(retries);
    return std::move(*end);
}

} // namespace

ChildAhead::ChildAhead(ChildTask task) : task_(std::move(task))
{
    start_ = std::make_unique<ChildStart>(StartChild(task_, true));
}

void ChildAhead::Begin() const noexcept
{
    if (start_ && start_->turn)
        SetEvent(start_->turn.Get());
}

ChildAhead::~ChildAhead() = default;
ChildAhead::ChildAhead(ChildAhead&&) noexcept = default;
ChildAhead& ChildAhead::operator=(ChildAhead&&) noexcept = default;

ChildEnd RunChildProcess(ChildAhead ahead, DWORD timeoutMilliseconds)
{
    ahead.Begin();
    return RunChild(ahead.task_, timeoutMilliseconds, std::move(ahead.start_));
}

} // namespace korvane::tools
