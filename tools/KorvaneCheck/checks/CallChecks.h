#pragma once
// The checks of the call: no-fault, input-unchanged, releases-own-blocks (no-quit-posted is with the
// caller's other state, CallerState.h).

#include <string>

#include "tools/KorvaneCheck/shared/AllocationFailure.h"

namespace korvane::runtime
{
class Error;
struct GuardedOutcome;
} // namespace korvane::runtime

namespace korvane::tools
{

class GuardedInput;
class CheckReport;

// The call returned.
void CheckReturned(CheckReport& report);

// A fault or exception left GetMyText: the message Korvane would show, and what a fault inside the
// input's pages says about the library.
void CheckEscaped(const runtime::Error& escaped, const GuardedInput& input, CheckReport& report);

// `input` (holding `text`) after the call.
void CheckInputUnchanged(const GuardedInput& input, const std::wstring& text, CheckReport& report);

// What the release watch saw during the call.
void CheckReleases(CheckReport& report);

// How GetMyText ended while the calls of KorvaneAlloc that `failing` names failed (FailingAllocations).
void CheckAllocationFailureHandled(const runtime::GuardedOutcome& outcome, const AllocationFailure& failing,
                                   CheckReport& report);

} // namespace korvane::tools
