#include "inspect/DetachedStart.h"

#include "runtime/errors/Errors.h"
#include "runtime/win32/SystemError.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace korvane::inspect
{
namespace
{

// The attribute list that limits what the child inherits to the handles named, not every inheritable
// handle the parent happens to hold.
class InheritedHandles
{
  public:
    explicit InheritedHandles(std::span<const HANDLE> handles) : handles_(handles.begin(), handles.end())
    {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_ = std::make_unique<std::byte[]>(size);
        list_ = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
        if (!InitializeProcThreadAttributeList(list_, 1, 0, &size))
            throw runtime::Error(runtime::FailedCallText(L"No attribute list for a child process"));
        if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                       sizeof(HANDLE) * handles_.size(), nullptr, nullptr))
        {
            DeleteProcThreadAttributeList(list_);
            throw runtime::Error(runtime::FailedCallText(L"The child's handles could not be named"));
        }
    }
    ~InheritedHandles() { DeleteProcThreadAttributeList(list_); }
    InheritedHandles(const InheritedHandles&) = delete;
    InheritedHandles& operator=(const InheritedHandles&) = delete;

    LPPROC_THREAD_ATTRIBUTE_LIST List() const noexcept { return list_; }

  private:
    std::vector<HANDLE> handles_; // the list points at these until it is deleted
    std::unique_ptr<std::byte[]> storage_;
    LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

} // namespace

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

runtime::KernelHandleOwner InheritableNul()
{
    SECURITY_ATTRIBUTES inherit{};
    inherit.nLength = sizeof inherit;
    inherit.bInheritHandle = TRUE;
    runtime::KernelHandleOwner nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                               &inherit, OPEN_EXISTING, 0, nullptr));
    if (!nul)
        throw runtime::Error(runtime::FailedCallText(L"The NUL device could not be opened"));
    return nul;
}

DetachedProcess StartDetachedInJob(const std::wstring& exe, std::wstring commandLine, std::span<const HANDLE> inherited,
                                   HANDLE nul, HANDLE job)
{
    const InheritedHandles handles(inherited);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nul;
    startup.StartupInfo.hStdOutput = nul;
    startup.StartupInfo.hStdError = nul;
    startup.lpAttributeList = handles.List();
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                        CREATE_SUSPENDED | DETACHED_PROCESS | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                        &startup.StartupInfo, &started))
        return {{}, GetLastError()};
    DetachedProcess child{runtime::KernelHandleOwner(started.hProcess)};
    const runtime::KernelHandleOwner thread(started.hThread);
    AssignProcessToJobObject(job, child.process.Get());
    ResumeThread(thread.Get());
    return child;
}

} // namespace korvane::inspect
