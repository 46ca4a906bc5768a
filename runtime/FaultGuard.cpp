#include "FaultGuard.h"

#include "Exceptions.h"
#include "FaultDescription.h"
#include "Utf8.h"

#include <exception>
#include <string>

extern "C" int korvane_call_guarded(FARPROC function, const void* argument, void** result, EXCEPTION_RECORD* fault);
extern "C" void korvane_guard_landing();

namespace
{

// GCC raises its C++ exceptions with this code; the catch around the call takes those.
constexpr DWORD GccCxxException = 0x20474343;

// Where korvane_call_guarded keeps the `fault` argument, relative to its establisher frame.
constexpr std::ptrdiff_t FaultSlot = 72;

} // namespace

extern "C" EXCEPTION_DISPOSITION korvane_guard_handler(EXCEPTION_RECORD* record, void* establisherFrame,
                                                       CONTEXT* context, DISPATCHER_CONTEXT* dispatcher)
{
    if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0 ||
        record->ExceptionCode == GccCxxException)
        return ExceptionContinueSearch;

    auto* const fault = *reinterpret_cast<EXCEPTION_RECORD**>(static_cast<char*>(establisherFrame) + FaultSlot);
    *fault = *record;
    fault->ExceptionRecord = nullptr;
    RtlUnwindEx(establisherFrame, reinterpret_cast<void*>(&korvane_guard_landing), record, reinterpret_cast<void*>(1),
                context, dispatcher->HistoryTable);
    return ExceptionContinueSearch; // not reached: the unwind resumes at the landing point
}

namespace rtl
{
namespace
{

std::wstring CxxExceptionText(FARPROC function, const std::wstring& what)
{
    std::wstring text = L"C++ exception in module '" + ModuleNameAt(reinterpret_cast<const void*>(function)) + L"'";
    return what.empty() ? text + L"." : text + L": " + what;
}

} // namespace

void* CallGuarded(FARPROC function, const void* argument)
{
    void* result = nullptr;
    EXCEPTION_RECORD fault{};
    int faulted = 0;
    try
    {
        faulted = korvane_call_guarded(function, argument, &result, &fault);
    }
    catch (const std::exception& e)
    {
        // The object and its text belong to the library's code: copy the text while it is loaded.
        throw ELibraryException(CxxExceptionText(function, FromUtf8(e.what())));
    }
    catch (...)
    {
        throw ELibraryException(CxxExceptionText(function, L"an object that is not a standard exception"));
    }
    if (faulted != 0)
        ThrowFault(fault);
    return result;
}

} // namespace rtl
