#pragma once
// One round of the check: Korvane's session for one press of its button (load the library, call
// GetMyText with one input, take the answer over and release it, unload the library), watched step by
// step, then a look for what the library left behind. The checks of each step are in checks/. It runs
// in a child process of the checker (ChildProcess.h), whose parent reports it when the library ends
// that process or never returns.

#include "runtime/errors/Errors.h"
#include "tools/KorvaneCheck/shared/AllocationFailure.h"
#include "tools/KorvaneCheck/shared/RoundEnd.h"

#include <string>
#include <vector>

#include <windows.h>

namespace korvane::tools
{

struct CheckInput;
class CheckReport;

// `libraryPath` must be a full path: the library's own folder is searched for what it imports. Writes a
// Stage record as each step starts. The round's thread lingers after the unload, as a program's window
// thread goes on; `lateCalls` receives the calls into the unloaded library that came meanwhile (the
// last of them may come as the thread ends, CheckLateCalls' concern).
// `failing` names the calls of KorvaneAlloc that fail during GetMyText (none in an ordinary round);
// `dumpFolder` where a minidump of a fault goes (empty: none is written).
RoundResult CheckRound(const std::wstring& libraryPath, const CheckInput& input, const AllocationFailure& failing,
                       const std::wstring& dumpFolder, CheckReport& report,
                       std::vector<runtime::LateCallRecord>& lateCalls);

// The generated inputs in one process, each a session and a round of its own (a Round record), with
// the checks of the call and the answer; what the library leaves behind is the fixed rounds' concern.
RoundResult CheckGenerated(const std::wstring& libraryPath, const std::vector<CheckInput>& inputs,
                           const std::wstring& dumpFolder, CheckReport& report);

// Takes the calls into unloaded libraries that the run time's guard stopped since it was last asked.
void TakeLateCalls(std::vector<runtime::LateCallRecord>& lateCalls);

// Whether anything of the library's was called after its unload.
void CheckLateCalls(const std::vector<runtime::LateCallRecord>& lateCalls, CheckReport& report);

} // namespace korvane::tools
