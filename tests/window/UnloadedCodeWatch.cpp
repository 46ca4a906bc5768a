#include "tests/window/UnloadedCodeWatch.h"

#include "inspect/ProcessStart.h"
#include "tests/window/DriverError.h"
#include "tests/window/Text.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace korvane::tests::window
{

struct UnloadedCodeWatch::Shared
{
    // Given to the debugger's thread, which must be the one that starts the process.
    std::wstring executable;
    std::wstring commandLine;
    std::wstring directory;
    STARTUPINFOW startup{};
    // Set by that thread once the process runs (or failed to start).
    HANDLE started = nullptr;
    HANDLE process = nullptr;
    DWORD id = 0;
    DWORD startError = 0;

    struct Image
    {
        std::size_t size;
        std::wstring name;
    };
    mutable std::mutex lock;
    std::map<std::uintptr_t, Image> loaded;
    std::map<std::uintptr_t, Image> unloaded;
    std::vector<std::string> calls;
};

namespace
{

std::size_t ImageSize(HANDLE process, void* base)
{
    IMAGE_DOS_HEADER dos{};
    IMAGE_NT_HEADERS64 nt{};
    SIZE_T read = 0;
    if (!ReadProcessMemory(process, base, &dos, sizeof dos, &read) ||
        !ReadProcessMemory(process, static_cast<char*>(base) + dos.e_lfanew, &nt, sizeof nt, &read))
        return 0;
    return nt.OptionalHeader.SizeOfImage;
}

std::wstring FileNameOf(HANDLE file)
{
    wchar_t path[MAX_PATH * 2];
    const DWORD length = GetFinalPathNameByHandleW(file, path, MAX_PATH * 2, 0);
    if (length == 0 || length >= MAX_PATH * 2)
        return L"?";
    const std::wstring full(path, length);
    return full.substr(full.find_last_of(L"\\/") + 1);
}

void Loaded(UnloadedCodeWatch::Shared& shared, const LOAD_DLL_DEBUG_INFO& load)
{
    const auto base = reinterpret_cast<std::uintptr_t>(load.lpBaseOfDll);
    const std::size_t size = ImageSize(shared.process, load.lpBaseOfDll);
    const std::wstring name = load.hFile != nullptr ? FileNameOf(load.hFile) : L"?";
    if (load.hFile != nullptr)
        CloseHandle(load.hFile);
    const std::lock_guard hold(shared.lock);
    // What is mapped over a range where a library lay is not that library any more.
    for (auto range = shared.unloaded.begin(); range != shared.unloaded.end();)
        range = range->first < base + size && base < range->first + range->second.size ? shared.unloaded.erase(range)
                                                                                       : std::next(range);
    shared.loaded[base] = {size, name};
}

void Unloaded(UnloadedCodeWatch::Shared& shared, const UNLOAD_DLL_DEBUG_INFO& unload)
{
    const std::lock_guard hold(shared.lock);
    const auto found = shared.loaded.find(reinterpret_cast<std::uintptr_t>(unload.lpBaseOfDll));
    if (found == shared.loaded.end())
        return;
    shared.unloaded[found->first] = found->second;
    shared.loaded.erase(found);
}

void Excepted(UnloadedCodeWatch::Shared& shared, const EXCEPTION_DEBUG_INFO& exception)
{
    const EXCEPTION_RECORD& record = exception.ExceptionRecord;
    if (!exception.dwFirstChance || record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION)
        return;
    const auto address = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
    const std::lock_guard hold(shared.lock);
    for (const auto& [base, image] : shared.unloaded)
        if (address >= base && address - base < image.size)
        {
            char text[128];
            std::snprintf(text, sizeof text, "C0000005 at %s+0x%llX (unloaded), %s", ToUtf8(image.name).c_str(),
                          static_cast<unsigned long long>(address - base),
                          record.NumberParameters > 0 && record.ExceptionInformation[0] == 8 ? "execution"
                                                                                             : "read or write");
            shared.calls.emplace_back(text);
        }
}

DWORD WINAPI Debug(void* parameter)
{
    auto& shared = *static_cast<UnloadedCodeWatch::Shared*>(parameter);
    std::vector<wchar_t> commandLine(shared.commandLine.begin(), shared.commandLine.end());
    commandLine.push_back(L'\0');
    PROCESS_INFORMATION started{};
    if (!inspect::StartProcessPatiently(shared.executable.c_str(), commandLine.data(), FALSE, DEBUG_ONLY_THIS_PROCESS,
                                        shared.directory.empty() ? nullptr : shared.directory.c_str(), &shared.startup,
                                        &started))
    {
        shared.startError = GetLastError();
        SetEvent(shared.started);
        return 0;
    }
    CloseHandle(started.hThread);
    shared.process = started.hProcess;
    shared.id = started.dwProcessId;
    SetEvent(shared.started);
    for (;;)
    {
        DEBUG_EVENT event{};
        if (!WaitForDebugEvent(&event, INFINITE))
            return 0;
        DWORD status = DBG_CONTINUE;
        switch (event.dwDebugEventCode)
        {
        case CREATE_PROCESS_DEBUG_EVENT:
            if (event.u.CreateProcessInfo.hFile != nullptr)
                CloseHandle(event.u.CreateProcessInfo.hFile);
            break;
        case LOAD_DLL_DEBUG_EVENT:
            Loaded(shared, event.u.LoadDll);
            break;
        case UNLOAD_DLL_DEBUG_EVENT:
            Unloaded(shared, event.u.UnloadDll);
            break;
        case EXCEPTION_DEBUG_EVENT:
            Excepted(shared, event.u.Exception);
            // The program's own handlers, and Wine's, decide; only the first breakpoint is the debugger's.
            if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
                status = DBG_EXCEPTION_NOT_HANDLED;
            break;
        default:
            break;
        }
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
        if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT)
            return 0;
    }
}

} // namespace

UnloadedCodeWatch::UnloadedCodeWatch(const std::wstring& executable, std::wstring commandLine, const wchar_t* directory,
                                     STARTUPINFOW startup)
    : shared_(std::make_shared<Shared>())
{
    shared_->executable = executable;
    shared_->commandLine = std::move(commandLine);
    shared_->directory = directory != nullptr ? directory : L"";
    shared_->startup = startup;
    const runtime::KernelHandleOwner started(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    shared_->started = started.Get();
    thread_ = runtime::KernelHandleOwner(CreateThread(nullptr, 0, &Debug, shared_.get(), 0, nullptr));
    if (!thread_)
        throw FailedCall(L"cannot start the debugger's thread");
    WaitForSingleObject(started.Get(), INFINITE);
    if (shared_->process == nullptr)
    {
        SetLastError(shared_->startError);
        throw FailedCall(L"cannot start " + executable + L" under the debugger");
    }
    HANDLE duplicate = nullptr;
    DuplicateHandle(GetCurrentProcess(), shared_->process, GetCurrentProcess(), &duplicate, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    process_ = runtime::KernelHandleOwner(duplicate);
    id_ = shared_->id;
}

UnloadedCodeWatch::~UnloadedCodeWatch()
{
    // The debugger's thread ends with the process.
    if (WaitForSingleObject(shared_->process, 0) != WAIT_OBJECT_0)
        TerminateProcess(shared_->process, 1);
    WaitForSingleObject(thread_.Get(), 10000);
    CloseHandle(shared_->process);
}

std::vector<std::string> UnloadedCodeWatch::CallsIntoUnloaded() const
{
    const std::lock_guard hold(shared_->lock);
    return shared_->calls;
}

} // namespace korvane::tests::window
