#include "tools/KorvaneCheck/shared/Catalogue.h"

#include <array>

namespace korvane::tools
{
namespace
{

constexpr std::array checks{
    CheckInfo{CheckId::ImportFound, L"import-found", L"imports", Stage::File,
              L"every DLL it imports to lie beside it (so beside Korvane.exe) or in the system folder"},
    CheckInfo{CheckId::Loads, L"loads", L"load", Stage::Load, L"the library to load"},
    CheckInfo{CheckId::LoadTime, L"load-time", L"load", Stage::Load,
              L"its load, DllMain included, to take at most 200 ms (every press pays it)"},
    CheckInfo{CheckId::NoLoadInDllMain, L"no-load-in-dllmain", L"load", Stage::Load,
              L"no LoadLibrary or FreeLibrary inside its DllMain that loads or unloads a module, which runs that "
              L"module's DllMain under the loader's lock"},
    CheckInfo{CheckId::NoWaitInDllMain, L"no-wait-in-dllmain", L"load", Stage::Load,
              L"no wait for a thread inside its DllMain (a thread needs the loader's lock, which DllMain holds, to "
              L"end)"},
    CheckInfo{CheckId::ExportFound, L"export-found", L"load", Stage::Lookup, L"an export named exactly GetMyText"},
    CheckInfo{CheckId::NoFault, L"no-fault", L"call", Stage::Call,
              L"GetMyText to return with no fault or exception escaping"},
    CheckInfo{
        CheckId::AllocationFailureHandled, L"alloc-failure-handled", L"call", Stage::Call,
        L"GetMyText to cope when KorvaneAlloc fails (returns NULL): no fault, and an answer of NULL or of what it "
        L"could make"},
    CheckInfo{CheckId::AnswerBlock, L"answer-block", L"answer", Stage::Release,
              L"null, or 4 bytes past the start of a live block of the host's memory manager"},
    CheckInfo{CheckId::SizeHeader, L"size-header", L"answer", Stage::Release,
              L"the uint32 in front of the text to be the block's size, header included"},
    CheckInfo{CheckId::NulInside, L"nul-inside", L"answer", Stage::Release,
              L"a NUL that ends the text inside its block"},
    CheckInfo{CheckId::InputUnchanged, L"input-unchanged", L"call", Stage::Call,
              L"the input as it was (it is the program's, read-only)"},
    CheckInfo{CheckId::ReleasesOwnBlocks, L"releases-own-blocks", L"call", Stage::Call,
              L"KorvaneFree called only on blocks the library allocated in this call"},
    CheckInfo{CheckId::NoQuitPosted, L"no-quit-posted", L"call", Stage::Call,
              L"no quit message posted to the calling thread (it would end Korvane's message loop)"},
    CheckInfo{CheckId::Unloaded, L"unloaded", L"unload", Stage::Unload,
              L"GetModuleHandleW on its path to find nothing after FreeLibrary"},
    CheckInfo{CheckId::BlocksReleased, L"blocks-released", L"unload", Stage::Unload,
              L"no block of the host's memory manager left live but the answer's, which Korvane releases"},
    CheckInfo{CheckId::FloatingPoint, L"floating-point", L"leftovers", Stage::AfterUnload,
              L"the floating-point control settings as the load, GetMyText and the unload found them"},
    CheckInfo{CheckId::ThreadSettings, L"thread-settings", L"leftovers", Stage::AfterUnload,
              L"the calling thread's DPI awareness, error mode, locale, UI language, priority, processor affinity and "
              L"COM apartment as the load, the call and the unload found them"},
    CheckInfo{CheckId::ProcessSettings, L"process-settings", L"leftovers", Stage::AfterUnload,
              L"the process's current directory, error mode (SetErrorMode) and library search (SetDllDirectoryW, "
              L"AddDllDirectory) as the load, the call and the unload found them"},
    CheckInfo{
        CheckId::NoThreadLeft, L"no-thread-left", L"leftovers", Stage::AfterUnload,
        L"no thread of the library still running after the unload (it starts none, or ends each before its DllMain "
        L"returns from DLL_PROCESS_DETACH)"},
    CheckInfo{CheckId::NoHandlerLeft, L"no-handler-left", L"leftovers", Stage::AfterUnload,
              L"no vectored exception handler of the library registered after the unload (each "
              L"AddVectoredExceptionHandler undone with RemoveVectoredExceptionHandler before it goes)"},
    CheckInfo{CheckId::NoFilterLeft, L"no-filter-left", L"leftovers", Stage::AfterUnload,
              L"the process's unhandled-exception filter not pointing into the library after the unload"},
    CheckInfo{CheckId::ProceduresKept, L"procedures-kept", L"leftovers", Stage::AfterUnload,
              L"the window procedures of the caller's windows and of their classes as the library found them"},
    CheckInfo{CheckId::NoWindowLeft, L"no-window-left", L"leftovers", Stage::AfterUnload,
              L"no window or window class of the library's left on the caller's thread, the caller's windows enabled "
              L"as they were and the mouse not captured"},
    CheckInfo{CheckId::NoTimerLeft, L"no-timer-left", L"leftovers", Stage::AfterUnload,
              L"no timer of the library's left: SetTimer, waitable timers with a completion routine, thread-pool and "
              L"timer-queue timers"},
    CheckInfo{CheckId::NoHookLeft, L"no-hook-left", L"leftovers", Stage::AfterUnload,
              L"no window hook or WinEvent hook of the library's left"},
    CheckInfo{
        CheckId::NoCallbackLeft, L"no-callback-left", L"leftovers", Stage::AfterUnload,
        L"no callback of the library's left to come: thread-pool work and waits, registered waits, calls queued to "
        L"a thread, replies to messages sent with a callback, callbacks still running"},
    CheckInfo{CheckId::NoSlotLeft, L"no-slot-left", L"leftovers", Stage::AfterUnload,
              L"every thread-local and fiber-local storage slot the library allocated freed again"},
    CheckInfo{CheckId::NoConsoleLeft, L"no-console-left", L"leftovers", Stage::AfterUnload,
              L"no console and no console Ctrl handler of the library's left"},
    CheckInfo{CheckId::NoModuleLeft, L"no-module-left", L"leftovers", Stage::AfterUnload,
              L"every module the library loaded with LoadLibrary freed again, so that none stays in the process"},
    CheckInfo{CheckId::NoLockLeft, L"no-lock-left", L"leftovers", Stage::AfterUnload,
              L"every critical section the library initialised in its memory deleted again, and no SRW lock of "
              L"its held when it goes"},
    CheckInfo{
        CheckId::NoLateCall, L"no-late-call", L"leftovers", Stage::AfterUnload,
        L"nothing of the library's called after its unload, while the checker's thread went on with its messages, "
        L"its alertable waits and its end"},
    CheckInfo{CheckId::ProcessGoesOn, L"process-goes-on", L"process", Stage::Every,
              L"each step to end within the time limit, leaving the process and the thread that called the library "
              L"running"},
    CheckInfo{
        CheckId::NoMemoryLeak, L"no-memory-leak", L"leaks", Stage::Series,
        L"nothing of the process's memory (its heaps, committed and reserved memory, loaded modules) to grow with "
        L"loads, calls and unloads"},
    CheckInfo{CheckId::NoHandleLeak, L"no-handle-leak", L"leaks", Stage::Series,
              L"the process's open handles not to grow with loads, calls and unloads"},
};

// Compares each entry's id with its position. With the entry for Loads left out, ExportFound (2)
// would stand at index 1 and the build would stop, where InfoOf would otherwise describe the wrong
// check.
constexpr bool InIdOrder()
{
    for (std::size_t i = 0; i < checks.size(); ++i)
        if (static_cast<std::size_t>(checks[i].id) != i)
            return false;
    return true;
}
static_assert(InIdOrder(), "the table lists each CheckId once, in the enumeration's order");

} // namespace

// A view of the table itself, not a copy.
std::span<const CheckInfo> Catalogue() noexcept
{
    return checks;
}

// There is no range check: `id` must be an enumerator with an entry, so a number from elsewhere
// has to be checked before it is cast to CheckId.
const CheckInfo& InfoOf(CheckId id) noexcept
{
    return checks[static_cast<std::size_t>(id)];
}

// Goes through the table for an exact match, case included: "size-header" is found, "Size-Header"
// and an empty key are not. The first match wins and the compile-time test does not compare keys,
// so a new key must differ from the others.
std::optional<CheckId> FindCheck(std::wstring_view key) noexcept
{
    for (const CheckInfo& info : checks)
        if (info.key == key)
            return info.id;
    return std::nullopt;
}

} // namespace korvane::tools
