#pragma once
// What a tool that must see a library session from inside is told, step by step: what was loaded and
// found, the caller's state at each step, how the call ended, the answer as the program took it over,
// and what the library left behind that the session undid. The program passes no observer and pays
// nothing for one; the checker makes its checks from these calls instead of repeating the session's
// steps.

#include "libcall/LibraryContract.h"
#include "libcall/state/CallerState.h"
#include "libcall/watch/Leftover.h"

#include <string_view>

#include <windows.h>

namespace korvane::runtime
{
struct GuardedOutcome;
class InvalidPointer;
class FaultWitness;
} // namespace korvane::runtime

namespace korvane::libcall
{

class AnswerBlock;

// The steps of a session, in their order.
enum class SessionStep
{
    Load,    // LoadLibrary, the library's DllMain at DLL_PROCESS_ATTACH included
    Lookup,  // GetProcAddress
    Call,    // GetMyText under the fault guard
    Release, // the answer's block taken over, copied and released
    Unload,  // FreeLibrary, the library's DllMain at DLL_PROCESS_DETACH included
};

// "load", "lookup", "call", "release", "unload".
std::wstring_view StepName(SessionStep step) noexcept;

// Where an observed session reads the caller's state.
enum class StatePoint
{
    BeforeLoad,
    AfterLoad,
    CallEntry,
    CallLeft, // as GetMyText left it, read before the guard put the program's settings back
    BeforeUnload,
    AfterUnload,
};

class SessionObserver
{
  public:
    virtual void StepStarted(SessionStep /*step*/) {}
    // The load's outcome: the library, or null with the loader's error.
    virtual void Loaded(HMODULE /*library*/, DWORD /*error*/) {}
    virtual void LookedUp(HMODULE /*library*/, TextFunction /*found*/) {}
    virtual void StateSeen(StatePoint /*point*/, const CallerState& /*state*/) {}
    // Who is told of a fault leaving GetMyText while it is handled, before anything is unwound: none.
    virtual runtime::FaultWitness* Witness() noexcept { return nullptr; }
    // GetMyText returned, or a fault or exception left it (outcome.escaped).
    virtual void CallEnded(const runtime::GuardedOutcome& /*outcome*/) {}
    // The answer as the program took it over, before it is copied and released.
    virtual void AnswerTaken(const AnswerBlock& /*answer*/) {}
    // The answer is no block of the memory manager: the session throws `refused` after the unload.
    virtual void AnswerRefused(const runtime::InvalidPointer& /*refused*/) {}
    // Something the library left that the session put back or ended before the library's code went.
    virtual void LeftoverUndone(const Leftover& /*leftover*/) {}
    // FreeLibrary returned; `stillLoaded` when the library's code is still in the process.
    virtual void Unloaded(bool /*stillLoaded*/) {}
    // Whether it is told what was undone in words, with the step that left it (for which the session
    // reads the thread's windows at each step); without them it is told only the kind, and the session
    // watches the windows as it does for the program.
    virtual bool WantsDescriptions() const noexcept { return true; }

  protected:
    SessionObserver() = default;
    ~SessionObserver() = default;
    SessionObserver(const SessionObserver&) = default;
    SessionObserver& operator=(const SessionObserver&) = default;
};

} // namespace korvane::libcall
