#pragma once
// Whether a library leaves the processor's floating-point control settings as it found them: at the
// load (its DllMain), in GetMyText, and at the unload (its DllMain again).

#include "runtime/guard/FloatingPointState.h"

namespace korvane::tools
{

class Report;

// The floating-point settings at each step of a round, kept to be compared once the round is over.
struct FloatingPointSteps
{
    runtime::FloatingPointState program;   // before the load: the program's own
    runtime::FloatingPointState afterLoad; // after DllMain at DLL_PROCESS_ATTACH
    bool called = false;
    runtime::FloatingPointState callEntry; // as GetMyText was called
    runtime::FloatingPointState callLeft;  // as GetMyText left them, before the guard put them back
    runtime::FloatingPointState beforeUnload;
    runtime::FloatingPointState afterUnload; // after DllMain at DLL_PROCESS_DETACH
};

// One check: whether the load, GetMyText or the unload left the control settings (MXCSR without its
// sticky status flags, the x87 control word) other than they found them, and if so what they left.
void CheckFloatingPoint(const FloatingPointSteps& steps, Report& report);

} // namespace korvane::tools
