#pragma once
// Whether a library leaves the processor's floating-point control settings as it found them: at the
// load (its DllMain), in GetMyText, and at the unload (its DllMain again).

namespace korvane::tools
{

class CheckReport;
class StepStates;

// One check: whether the load, GetMyText or the unload left the control settings (MXCSR without its
// sticky status flags, the x87 control word) other than they found them, and if so what they left.
void CheckFloatingPoint(const StepStates& states, CheckReport& report);

} // namespace korvane::tools
