#pragma once
// Calls into a library so that nothing the library lets escape can take the program down.

#include "runtime/guard/FloatingPointState.h"
#include "runtime/guard/ThreadDpiAwareness.h"

#include <exception>

#include <windows.h>

namespace korvane::runtime
{

// How a guarded call ended, and the thread's settings exactly as the library left them (after a
// return, or where a fault or exception ended the call), read before the program's were put back.
struct GuardedOutcome
{
    void* answer = nullptr;
    std::exception_ptr escaped; // a LibraryFault or LibraryCxxException; empty when the call returned
    FloatingPointState floatingPointLeft;
    ThreadDpiAwareness awarenessLeft;

    // The answer, or the library's fault or exception thrown again.
    void* AnswerOrThrow() const
    {
        if (escaped)
            std::rethrow_exception(escaped);
        return answer;
    }
};

// Told of a fault on its way out of a guarded call while the fault is being handled, before anything is
// unwound: the faulting thread's stack is still as the library left it (for a dump, say). Runs on that
// thread, with what little stack is left after an overflow.
class FaultWitness
{
  public:
    virtual void Faulting(EXCEPTION_POINTERS& fault) noexcept = 0;

  protected:
    FaultWitness() = default;
    ~FaultWitness() = default;
    FaultWitness(const FaultWitness&) = default;
    FaultWitness& operator=(const FaultWitness&) = default;
};

// Calls `function(argument)` (a function of one pointer returning a pointer). A processor fault or
// structured exception that the function does not handle itself comes back as a LibraryFault, a C++
// exception as a LibraryCxxException; both name the library that holds `function`, wherever the
// exception was raised. They are built before this returns, while the library is still loaded, so the
// caller may unload it before it throws them. The C++ exception's text is read and the exception
// object destroyed under the same guard: a library whose what() or destructor faults comes back as a
// LibraryFault of its own. Whichever way the call ends, the thread's floating-point settings are
// `programSettings` again before anything else of the program runs, and the thread's DPI awareness is
// what it was before the call.
// `witness`, when there is one, is told of a fault first.
GuardedOutcome CallGuarded(FARPROC function, const void* argument, const FloatingPointState& programSettings,
                           FaultWitness* witness = nullptr);

} // namespace korvane::runtime
