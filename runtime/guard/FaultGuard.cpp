#include "runtime/guard/FaultGuard.h"

#include "runtime/errors/Errors.h"
#include "runtime/guard/GuardFrame.h"
#include "runtime/win32/ModuleName.h"
#include "runtime/win32/TextEncoding.h"
#include "runtime/guard/ThreadDpiAwareness.h"

#include <cstring>
#include <exception>
#include <string>

#include <cxxabi.h>
#include <malloc.h>

extern "C" int korvane_call_guarded(void (*function)(void*), void* argument, void* fault);
extern "C" void korvane_guard_landing();

namespace
{

// GCC raises its C++ exceptions with this code; they pass the guard's frame handler on their way to
// the catch inside it.
constexpr DWORD GccCxxException = 0x20474343;

// Where korvane_call_guarded keeps the `fault` argument, relative to its establisher frame.
constexpr std::ptrdiff_t FaultSlot = KORVANE_GUARD_FAULT_SLOT;

// What the `fault` argument points to: where the handler copies the record, and who it tells first.
struct GuardedFault
{
    EXCEPTION_RECORD record{};
    korvane::runtime::FaultWitness* witness = nullptr;
};

} // namespace

extern "C" EXCEPTION_DISPOSITION korvane_guard_handler(EXCEPTION_RECORD* record, void* establisherFrame,
                                                       CONTEXT* context, DISPATCHER_CONTEXT* dispatcher)
{
    if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0 ||
        record->ExceptionCode == GccCxxException)
        return ExceptionContinueSearch;

    auto* const fault = *reinterpret_cast<GuardedFault**>(static_cast<char*>(establisherFrame) + FaultSlot);
    if (fault->witness != nullptr)
    {
        EXCEPTION_POINTERS pointers{record, context};
        fault->witness->Faulting(pointers);
    }
    fault->record = *record;
    fault->record.ExceptionRecord = nullptr;
    RtlUnwindEx(establisherFrame, reinterpret_cast<void*>(&korvane_guard_landing), record, reinterpret_cast<void*>(1),
                context, dispatcher->HistoryTable);
    return ExceptionContinueSearch; // not reached: the unwind resumes at the landing point
}

namespace korvane::runtime
{
namespace
{

// The longest text of a C++ exception that is kept; the rest of a longer one is cut.
constexpr std::size_t MaxExceptionText = 4096;

// How far a call under the guard got: a fault while a C++ exception is caught leaves the catch open.
enum class Stage
{
    Calling,
    ReadingText,
    EndingCatch,
    Done,
};

struct GuardedCallState
{
    FARPROC function = nullptr;
    const void* argument = nullptr;
    void* answer = nullptr;
    bool threw = false;
    bool standard = false;
    std::string text;
    Stage stage = Stage::Calling;
};

std::string BoundedText(const char* text)
{
    if (text == nullptr)
        return {};
    return std::string(text, strnlen(text, MaxExceptionText));
}

// Runs under the guard: the library's function, and everything of a C++ exception it throws (what()
// and the destructor are the library's code too).
void CallCatching(void* argument)
{
    auto& state = *static_cast<GuardedCallState*>(argument);
    try
    {
        using Function = void* (*)(const void*);
        state.answer = reinterpret_cast<Function>(reinterpret_cast<void*>(state.function))(state.argument);
    }
    catch (const std::exception& e)
    {
        state.threw = state.standard = true;
        state.stage = Stage::ReadingText;
        state.text = BoundedText(e.what());
        state.stage = Stage::EndingCatch; // leaving the catch destroys the object
    }
    catch (...)
    {
        state.threw = true;
        state.stage = Stage::EndingCatch;
    }
    state.stage = Stage::Done;
}

void EndCatch(void*)
{
    abi::__cxa_end_catch();
}

// The report names the library that was called, wherever the exception was raised; asked only when
// something went wrong, while the library is still loaded.
std::wstring LibraryOf(FARPROC function)
{
    return ModuleFileNameAt(reinterpret_cast<const void*>(function));
}

FaultRecord RecordOf(const EXCEPTION_RECORD& fault, const std::wstring& library)
{
    FaultRecord record;
    record.library = library;
    record.code = fault.ExceptionCode;
    record.address = reinterpret_cast<std::uintptr_t>(fault.ExceptionAddress);
    HMODULE module = nullptr;
    if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCWSTR>(fault.ExceptionAddress), &module))
    {
        record.moduleAtAddress = ModuleFileName(module);
        record.modulePath = ModulePath(module);
        record.moduleBase = reinterpret_cast<std::uintptr_t>(module);
    }
    if (fault.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && fault.NumberParameters >= 2)
    {
        record.accessKind = fault.ExceptionInformation[0];
        record.accessedAddress = fault.ExceptionInformation[1];
    }
    return record;
}

// A thread's stack keeps this much in reserve for handling its own overflow: enough for the system's
// dispatch, the guard's handler and its unwind.
constexpr ULONG StackReserveForOverflow = 64 * 1024;

void ReserveStackForOverflow() noexcept
{
    thread_local const bool reserved = [] {
        ULONG size = StackReserveForOverflow;
        return SetThreadStackGuarantee(&size) != FALSE;
    }();
    (void)reserved;
}

} // namespace

GuardedOutcome CallGuarded(FARPROC function, const void* argument, const FloatingPointState& programSettings,
                           FaultWitness* witness)
{
    ReserveStackForOverflow();
    const ThreadDpiAwareness callerAwareness = ThreadDpiAwareness::Current();
    GuardedCallState state;
    state.function = function;
    state.argument = argument;
    GuardedFault guarded;
    guarded.witness = witness;
    const int faulted = korvane_call_guarded(&CallCatching, &state, &guarded);
    const EXCEPTION_RECORD& fault = guarded.record;
    GuardedOutcome outcome;
    outcome.floatingPointLeft = FloatingPointState::Current();
    outcome.awarenessLeft = ThreadDpiAwareness::Current();
    programSettings.Restore();
    callerAwareness.Restore();
    if (faulted != 0)
    {
        if (state.stage == Stage::ReadingText)
        {
            // The fault left the catch open: close it, again under the guard, since closing it
            // destroys the library's object.
            GuardedFault again;
            korvane_call_guarded(&EndCatch, nullptr, &again);
            programSettings.Restore();
            callerAwareness.Restore();
        }
        // The guard page of the stack is restored only now, outside any handler, so that the next
        // overflow is caught too.
        if (fault.ExceptionCode == EXCEPTION_STACK_OVERFLOW)
            _resetstkoflw();
        outcome.escaped = std::make_exception_ptr(LibraryFault(RecordOf(fault, LibraryOf(function))));
    }
    else if (state.threw)
        outcome.escaped =
            std::make_exception_ptr(LibraryCxxException(LibraryOf(function), FromUtf8(state.text), state.standard));
    else
        outcome.answer = state.answer;
    return outcome;
}

} // namespace korvane::runtime
