#pragma once
// The checks of the call: no-fault, input-unchanged, releases-own-blocks (no-quit-posted is with the
// caller's other state, CallerState.h).

#include <string>

namespace korvane::runtime
{
class Error;
}

namespace korvane::tools
{

class GuardedInput;
class Report;

// The call returned.
void CheckReturned(Report& report);

// A fault or exception left GetMyText: the message Korvane would show, and what a fault inside the
// input's pages says about the library.
void CheckEscaped(const runtime::Error& escaped, const GuardedInput& input, Report& report);

// `input` (holding `text`) after the call.
void CheckInputUnchanged(const GuardedInput& input, const std::wstring& text, Report& report);

// What the release watch saw during the call.
void CheckReleases(Report& report);

} // namespace korvane::tools
