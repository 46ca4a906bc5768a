#pragma once
// One finding of a check: which check, how it came out, and what was found; what was expected is the
// catalogue's expectation of the check. The child sends findings to the parent as records
// (Records.h); the parent prints them and keeps them for the summary and the result files.

#include "tools/KorvaneCheck/shared/Catalogue.h"

#include <string>

namespace korvane::tools
{

enum class Status : char
{
    Pass = 'P',
    Fail = 'F',
    Warning = 'W',
};

struct Finding
{
    CheckId id = CheckId::Loads;
    Status status = Status::Pass;
    std::wstring subject; // what the check is about when it runs more than once a round: an import's name
    std::wstring found;
    // How long the step it judged had run when the finding was made (the load for a load's check, the
    // call for the call's, the whole series for a leak): its duration in the result files.
    unsigned long milliseconds = 0;
};

} // namespace korvane::tools
