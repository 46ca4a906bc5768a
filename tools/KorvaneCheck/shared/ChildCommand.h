#pragma once
// How the parent starts a child process of the checker, and how the child ends when the library took
// its round down with it: what both sides must agree on. The child is started as
//   KorvaneCheck.exe --child <task's words> RECORDS-HANDLE "LIBRARY"
// and tells what it found through the records file (Records.h).

#include "tools/KorvaneCheck/shared/AllocationFailure.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::tools
{

inline constexpr std::wstring_view ChildSwitch = L"--child";

// The child's own exit code when something the library did ended the round's thread and the round
// with it: a stack overflow, which under Wine ends the overflowing thread at once (and, were it the
// only thread, the process) before any handler runs. It is the code Windows ends a process with for
// an overflow nobody handled, so the parent reads both alike.
inline constexpr unsigned long StackOverflowExit = 0xC00000FD;

// What one child process does.
struct ChildTask
{
    enum class Kind
    {
        Round,     // one input, in one session, and a look for what the library left behind
        Generated, // the generated inputs, a session each, in one process
        Leaks,     // the leak series
    };
    Kind kind = Kind::Round;
    unsigned long number = 0;   // Round: the fixed input's index; Generated: how many; Leaks: the loads
    std::uint32_t seed = 0;     // Generated: their seed
    AllocationFailure failing;  // Round: which calls of KorvaneAlloc fail
    std::wstring inputFile;     // Round: its input read from this file instead (empty: none)
    std::wstring dumpFolder;    // where a dump of a fault goes (empty: nowhere)
    std::uintptr_t records = 0; // the inherited handle of the records file
    // The inherited handle of an event set when the child's turn has come: started ahead of its turn,
    // while the child before it still runs, it gets ready and waits for it (0: none, it begins at once).
    std::uintptr_t turn = 0;
    std::wstring library; // the library's full path

    // The command line's words after ChildSwitch, quoted where needed.
    std::wstring Words() const;
    // The task that `words` (the arguments after ChildSwitch) describe; nothing for any other.
    static std::optional<ChildTask> FromWords(const std::vector<std::wstring>& words);
};

} // namespace korvane::tools
