#include "tools/KorvaneCheck/child/ChildMain.h"

#include "libcall/state/LibrarySearch.h"
#include "runtime/errors/Errors.h"
#include "runtime/win32/TextEncoding.h"
#include "tools/KorvaneCheck/shared/CheckInputs.h"
#include "tools/KorvaneCheck/shared/InputFile.h"
#include "tools/KorvaneCheck/child/CheckRound.h"
#include "tools/KorvaneCheck/child/LeakCheck.h"
#include "tools/KorvaneCheck/shared/LoadedHeaders.h"
#include "tools/KorvaneCheck/shared/Records.h"
#include "tools/KorvaneCheck/child/ParentRecords.h"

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

// The task and what came of it.
struct Work
{
    ChildTask task;
    RoundResult result;
    bool checked = false; // a round got to its end, and its thread is to be watched to its end too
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

// The file name of the module that holds `address` and the address's offset in it, into `name` (ASCII:
// "mylib.dll+0x143E"; "-" when none holds it).
void ModuleNameAt(const void* address, char* name, std::size_t size)
{
    HMODULE module = nullptr;
    char path[MAX_PATH] = "-";
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module) ||
        GetModuleFileNameA(module, path, MAX_PATH) == 0)
    {
        std::snprintf(name, size, "-");
        return;
    }
    const char* base = path;
    for (const char* c = path; *c != '\0'; ++c)
        if (*c == '\\' || *c == '/')
            base = c + 1;
    std::snprintf(
        name, size, "%s+0x%llX", base,
        static_cast<unsigned long long>(static_cast<const char*>(address) - reinterpret_cast<const char*>(module)));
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

// The round's input: the fixed table's, or the file's.
CheckInput RoundInput(const ChildTask& task)
{
    if (task.inputFile.empty())
        return FixedInputs()[task.number];
    auto text = ReadInputFile(task.inputFile);
    if (!text)
        throw runtime::Error(L"the input file " + task.inputFile + L" could not be read as UTF-8 or UTF-16");
    return {L"file", L"the input file", std::move(*text)};
}

// Started ahead of its turn, while the child before it still runs: a round's thread has the window
// system set up for it first (under Wine, the first window of a process and of a thread costs tens of
// milliseconds, which would otherwise fall into the round), with a window of its own that no library
// sees, and then waits for its turn.
void AwaitTurn(const ChildTask& task)
{
    const auto turn = reinterpret_cast<HANDLE>(task.turn);
    if (turn == nullptr)
        return;
    if (task.kind == ChildTask::Kind::Round)
        if (const HWND ready = CreateWindowExW(0, L"Static", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                               GetModuleHandleW(nullptr), nullptr))
            DestroyWindow(ready);
    WaitForSingleObject(turn, INFINITE);
    CloseHandle(turn);
}

DWORD WINAPI RunTask(void* parameter)
{
    Work& work = *static_cast<Work*>(parameter);
    const ChildTask& task = work.task;
    AwaitTurn(task);
    try
    {
        ParentRecords report;
        switch (task.kind)
        {
        case ChildTask::Kind::Leaks:
            CheckLeaks(task.library, FixedInputs()[LeakInputIndex], static_cast<int>(task.number), report);
            WriteEnd({});
            break;
        case ChildTask::Kind::Generated:
            WriteEnd(CheckGenerated(task.library, GeneratedInputs(task.seed, task.number), task.dumpFolder, report));
            break;
        case ChildTask::Kind::Round:
            work.result =
                CheckRound(task.library, RoundInput(task), task.failing, task.dumpFolder, report, work.lateCalls);
            work.checked = true;
            break;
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
    const auto task = ChildTask::FromWords(std::vector<std::wstring>(argv + 2, argv + argc));
    if (!task ||
        (task->kind == ChildTask::Kind::Round && task->inputFile.empty() && task->number >= FixedInputs().size()))
        return 2;
    Work work{*task, {}, false, {}};

    OpenRecords(reinterpret_cast<HANDLE>(task->records));
    mainThread = GetCurrentThreadId();
    SetUnhandledExceptionFilter(&OnUnhandled);
    std::signal(SIGABRT, &OnAbort);
    // Korvane's search for what a library loads at run time: its own folder (beside Korvane.exe),
    // System32 and nothing of the current directory or PATH.
    libcall::RestrictLibrarySearch();
    libcall::SearchBesideLibrary(task->library);

    DWORD id = 0;
    const HANDLE thread = CreateThread(nullptr, MainStackReserve(), &RunTask, &work,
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
    if (work.checked)
    {
        // The round's thread has ended, and with it whatever the library left to run at a thread's end.
        if (work.result.end != RoundEnd::NotLoaded)
        {
            TakeLateCalls(work.lateCalls);
            ParentRecords report;
            CheckLateCalls(work.lateCalls, report);
        }
        WriteEnd(work.result);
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
