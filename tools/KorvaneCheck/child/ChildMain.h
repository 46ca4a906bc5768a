#pragma once
// The checker's hidden child mode: one round (or the series of loads that looks for leaks) in a
// process of its own, so that a library that never returns or ends the process takes down only that
// process (shared/ChildCommand.h says how it is started).

#include "tools/KorvaneCheck/shared/ChildCommand.h"

namespace korvane::tools
{

// The child's entry, for a command line that starts with ChildSwitch.
int RunChild(int argc, wchar_t* argv[]);

} // namespace korvane::tools
