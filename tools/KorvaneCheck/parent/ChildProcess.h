#pragma once
// The parent's side of a child process of the checker: starts it in a job of its own with a file for
// its records, waits for it under a time limit, and hands back what it wrote and how it ended.

#include "tools/KorvaneCheck/shared/ChildCommand.h"
#include "tools/KorvaneCheck/shared/Records.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace korvane::tools
{

struct ChildEnd
{
    std::vector<Record> records;
    bool timedOut = false;      // a step took longer than the limit, and the checker ended the process
    unsigned long exitCode = 0; // the process's exit code (when it did not time out)
    std::wstring dump;          // the minidump of the child as it hung, when one was asked for and written
    // One line for each start that failed in a way that may pass and was tried again.
    std::vector<std::wstring> retries;
};

struct ChildStart;

// "KorvaneCheck.exe --child <task's words>" (shared/ChildCommand.h), with a records file of its own
// (whose handle goes into the task), started ahead of its turn, while the child before it still runs: it
// gets ready (the process starts, the window system is set up for it) and waits for its turn, which
// comes when RunChildProcess takes it. So the rounds never run at the same time, while their process
// starts do. Destroyed unused, it is ended.
class ChildAhead
{
  public:
    explicit ChildAhead(ChildTask task);
    ~ChildAhead();
    ChildAhead(ChildAhead&&) noexcept;
    ChildAhead& operator=(ChildAhead&&) noexcept;

    // Its turn has come: it begins its round (RunChildProcess says so too, if this has not, when it
    // takes the child).
    void Begin() const noexcept;

  private:
    friend ChildEnd RunChildProcess(ChildAhead ahead, DWORD timeoutMilliseconds);
    ChildTask task_;
    std::unique_ptr<ChildStart> start_;
};

// Runs the child whose turn has come, and hands back what it wrote and how it ended. The time limit
// counts from the child's last record: each step of a round starts with one, so it bounds every step
// (a load, a call, a release, an unload) rather than the whole series; until the first record, which
// the child writes before it loads the library, it has a minute to start.
// The system now and then refuses to start a process, or loses one before any of its code runs, when
// the machine is busy (CreateProcessW fails with error 1359 under Wine), or starts one so slowly that
// it writes nothing for a minute: such a start is tried again (started at once, its turn having come)
// after a short, growing pause, and the whole round with it, a few times. The job ends every process
// the child started, too. Throws runtime::Error when every try failed or the failure cannot pass.
ChildEnd RunChildProcess(ChildAhead ahead, DWORD timeoutMilliseconds);

} // namespace korvane::tools
