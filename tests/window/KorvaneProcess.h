#pragma once
// Starting one copy of Korvane.exe the way a user's shell would, and watching it end.

#include "runtime/win32/HandleOwner.h"
#include "tests/window/UnloadedCodeWatch.h"

#include <memory>
#include <vector>

#include <optional>
#include <string>

#include <windows.h>

namespace korvane::tests::window
{

struct LaunchOptions
{
    std::wstring executable;         // full path of the copy to start
    std::wstring workingDirectory;   // empty: the executable's own folder
    std::optional<WORD> showCommand; // passed with STARTF_USESHOWWINDOW when set
    bool watchUnloadedCode = false;  // started under the driver's debugger (UnloadedCodeWatch.h)
};

class KorvaneProcess
{
  public:
    // Throws DriverError when CreateProcessW fails.
    explicit KorvaneProcess(const LaunchOptions& options);
    // A copy that is still running at the end of a case is ended by force: the case has already
    // reported why.
    ~KorvaneProcess();
    KorvaneProcess(KorvaneProcess&&) = default;
    KorvaneProcess(const KorvaneProcess&) = delete;
    KorvaneProcess& operator=(const KorvaneProcess&) = delete;

    DWORD Id() const noexcept { return id_; }
    bool HasEnded() const;
    // The exit code, or nothing when the process is still running after `milliseconds`.
    std::optional<DWORD> WaitForExit(DWORD milliseconds) const;

    // What the debugger saw run where an unloaded library lay (nothing unless started under it).
    std::vector<std::string> CallsIntoUnloaded() const;

  private:
    std::unique_ptr<UnloadedCodeWatch> watch_;
    runtime::KernelHandleOwner process_;
    DWORD id_ = 0;
};

} // namespace korvane::tests::window
