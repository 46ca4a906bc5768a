#pragma once
// The checker's hidden child mode: one round (or the series of loads that looks for leaks) in a
// process of its own, so that a library that never returns or ends the process takes down only that
// process. The parent starts it as
//   KorvaneCheck.exe --child round INPUT-INDEX RECORDS-HANDLE "LIBRARY"
//   KorvaneCheck.exe --child leaks LOADS RECORDS-HANDLE "LIBRARY"
// and reads what it found from the records file (Records.h).

#include <string>
#include <string_view>

namespace korvane::tools
{

inline constexpr std::wstring_view ChildSwitch = L"--child";

// The child's own exit code when something the library did ended the round's thread and the round
// with it: a stack overflow, which under Wine ends the overflowing thread at once (and, were it the
// only thread, the process) before any handler runs. It is the code Windows ends a process with for
// an overflow nobody handled, so the parent reads both alike.
inline constexpr unsigned long StackOverflowExit = 0xC00000FD;

// The child's entry, for a command line that starts with ChildSwitch.
int RunChild(int argc, wchar_t* argv[]);

} // namespace korvane::tools
