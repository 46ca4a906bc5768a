#include "benchmarks/KorvaneBench/CheckerPlan.h"

#include "tools/KorvaneCheck/parent/Options.h"
#include "tools/KorvaneCheck/shared/CheckInputs.h"

namespace korvane::benchmarks
{

// Follows PlanRounds in tools/KorvaneCheck/parent/Checker.cpp for the defaults, read from the
// checker's own Options and input table so that a changed default changes the floor with it: a child
// for each fixed input (one session), one where KorvaneAlloc fails (one session), one for all generated
// inputs (a session each), and the leak series (`repeat` sessions in one process).
std::vector<int> CheckerChildCycles()
{
    const tools::Options defaults;
    std::vector<int> cycles(tools::FixedInputs().size(), 1);
    if (defaults.failing.which != tools::AllocationFailure::Which::None)
        cycles.push_back(1);
    if (defaults.generated != 0)
        cycles.push_back(static_cast<int>(defaults.generated));
    if (defaults.repeat != 0)
        cycles.push_back(defaults.repeat);
    return cycles;
}

} // namespace korvane::benchmarks
