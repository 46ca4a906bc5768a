#include "tools/KorvaneCheck/child/ChildMain.h"

#include "libcall/state/LibrarySearch.h"
#include "runtime/errors/Errors.h"
#include "runtime/win32/TextEncoding.h"
#include "tools/KorvaneCheck/shared/CheckInputs.h"
#include "tools/KorvaneCheck/child/CheckRound.h"
#include "tools/KorvaneCheck/child/LeakCheck.h"
#include "tools/KorvaneCheck/shared/LoadedHeaders.h"
#include "tools/KorvaneCheck/shared/Records.h"
#include "tools/KorvaneCheck/shared/Report.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cwchar>
#include <exception>

#include <windows.h>

namespace korvane::tools
{
namespace
{

struct ChildTask
{
    bool leaks = false;
    unsigned long number = 0; // the input's index, or the number of loads
    std::wstring path;
    RoundResult result{RoundEnd::Completed};
    bool checked = false; // the round got to its end
    std::vector<runtime::LateCallRecord> lateCalls;
};

std::atomic<DWORD> mainThread{0};
std::atomic<DWORD> roundThread{0};
std::atomic<bool> roundFinished{false};
std::atomic<bool> roundThreadDetached{false};

// Called by the loader as any thread of the process ends through ExitThread (or returns): tells
// whether the round's thread went that way, since a thread that overflows its stack under Wine, or is
// terminated, ends without it.
void NTAPI OnThreadEvent(PVOID, DWORD reason, PVOID)
{
    if (reason == DLL_THREAD_DETACH && GetCurrentThreadId() == roundThread && !roundFinished)
        roundThreadDetached = true;
}

// The file name of the module that holds `address`, into `name` (ASCII; "?" when none holds it).
void ModuleNameAt(const void* address, char* name, std::size_t size)
{
    HMODULE module = nullptr;
    char path[MAX_PATH] = "-";
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCWSTR>(address), &module))
        GetModuleFileNameA(module, path, MAX_PATH);
    const char* base = path;
    for (const char* c = path; *c != '\0'; ++c)
        if (*c == '\\' || *c == '/')
            base = c + 1;
    std::snprintf(name, size, "%s", base);
}

// The last word on an exception that nothing handled: which, where and on which thread. A thread the
// library started is held here for good, so that the round can go on and report it; the round's own
// thread or the main thread lets the process end with the exception's code.
LONG WINAPI OnUnhandled(EXCEPTION_POINTERS* pointers)
{
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    const DWORD self = GetCurrentThreadId();
    const bool other = self != roundThread && self != mainThread;
    char module[MAX_PATH];
    ModuleNameAt(record.ExceptionAddress, module, sizeof module);
    WriteUnhandledFromHandler(record.ExceptionCode, record.ExceptionAddress, other, module);
    if (other)
        for (;;)
            Sleep(INFINITE);
    return EXCEPTION_EXECUTE_HANDLER;
}

void OnAbort(int)
{
    WriteRecordFromHandler(RecordKind::Abort, "abort");
}

DWORD WINAPI RunTask(void* parameter)
{
    ChildTask& task = *static_cast<ChildTask*>(parameter);
    try
    {
        Report report = Report::ToParent();
        const auto inputs = CheckInputs();
        if (task.leaks)
        {
            CheckLeaks(task.path, inputs[LeakInputIndex], static_cast<int>(task.number), report);
            WriteEnd({});
        }
        else
        {
            task.result = CheckRound(task.path, inputs[task.number], report, task.lateCalls);
            task.checked = true;
        }
    }
    catch (const runtime::Error& e)
    {
        WriteRecord(RecordKind::CannotCheck, e.Message());
    }
    catch (const std::exception& e)
    {
        WriteRecord(RecordKind::CannotCheck, runtime::FromUtf8(e.what()));
    }
    roundFinished = true;
    return 0;
}

// The stack the executable's main thread gets, so that the round's thread has as much as Korvane's.
SIZE_T MainStackReserve()
{
    return static_cast<SIZE_T>(LoadedHeaders(GetModuleHandleW(nullptr)).OptionalHeader.SizeOfStackReserve);
}

// Reports how the round's thread ended when it did not finish the round.
unsigned long ThreadEnd(HANDLE thread)
{
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    if (roundThreadDetached)
    {
        WriteThreadEnded({ThreadEnding::ExitThread, code});
        return 0;
    }
    if (code == 0)
    {
        WriteThreadEnded({ThreadEnding::Overflow, 0});
        return StackOverflowExit;
    }
    WriteThreadEnded({ThreadEnding::TerminateThread, code});
    return 0;
}

} // namespace

int RunChild(int argc, wchar_t* argv[])
{
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    if (argc != 6)
        return 2;
    ChildTask task;
    task.leaks = std::wcscmp(argv[2], L"leaks") == 0;
    task.number = std::wcstoul(argv[3], nullptr, 10);
    const auto records = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::wcstoull(argv[4], nullptr, 10)));
    task.path = argv[5];
    if (!task.leaks && task.number >= CheckInputs().size())
        return 2;

    OpenRecords(records);
    mainThread = GetCurrentThreadId();
    SetUnhandledExceptionFilter(&OnUnhandled);
    std::signal(SIGABRT, &OnAbort);
    // Korvane's search for what a library loads at run time: its own folder (beside Korvane.exe),
    // System32 and nothing of the current directory or PATH.
    libcall::RestrictLibrarySearch();
    libcall::SearchBesideLibrary(task.path);

    DWORD id = 0;
    const HANDLE thread = CreateThread(nullptr, MainStackReserve(), &RunTask, &task,
                                       CREATE_SUSPENDED | STACK_SIZE_PARAM_IS_A_RESERVATION, &id);
    if (thread == nullptr)
    {
        WriteRecord(RecordKind::CannotCheck, L"the round's thread could not be started");
        return 2;
    }
    roundThread = id;
    ResumeThread(thread);
    WaitForSingleObject(thread, INFINITE);
    const unsigned long exitCode = roundFinished ? 0 : ThreadEnd(thread);
    if (task.checked)
    {
        // The round's thread has ended, and with it whatever the library left to run at a thread's end.
        if (task.result.end != RoundEnd::NotLoaded)
        {
            TakeLateCalls(task.lateCalls);
            Report report = Report::ToParent();
            CheckLateCalls(task.lateCalls, report);
        }
        WriteEnd({static_cast<int>(task.result.end), task.result.loadError});
    }
    // Ends at once: no library code (a DllMain at DLL_PROCESS_DETACH of one that pinned itself, a thread
    // it left) runs after the report.
    TerminateProcess(GetCurrentProcess(), exitCode);
    return static_cast<int>(exitCode);
}

} // namespace korvane::tools

// The loader calls the TLS callbacks of the executable as each thread starts and ends.
extern "C"
{
    __attribute__((section(".CRT$XLY"), used)) PIMAGE_TLS_CALLBACK korvane_check_thread_events =
        &korvane::tools::OnThreadEvent;
}
