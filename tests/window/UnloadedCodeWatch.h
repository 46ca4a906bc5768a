#pragma once
// A witness from outside the program: Korvane.exe started under a small debugger of the driver's,
// which sees every DLL the program loads and unloads and every exception it meets, first, before any
// handler of the program's or Wine's (Wine's own window code swallows faults in a window procedure, a
// timer or a hook). A fault at an address where an unloaded library lay is a call into that library
// after its unload, even if something caught it afterwards.

#include "runtime/win32/HandleOwner.h"

#include <memory>
#include <string>
#include <vector>

#include <windows.h>

namespace korvane::tests::window
{

class UnloadedCodeWatch
{
  public:
    // Starts `commandLine` (which names the executable) as CreateProcessW would, under the watch.
    // Throws DriverError when it cannot be started.
    UnloadedCodeWatch(const std::wstring& executable, std::wstring commandLine, const wchar_t* directory,
                      STARTUPINFOW startup);
    ~UnloadedCodeWatch();
    UnloadedCodeWatch(const UnloadedCodeWatch&) = delete;
    UnloadedCodeWatch& operator=(const UnloadedCodeWatch&) = delete;

    // The started process (a handle of the watch's own, duplicated for the caller) and its id.
    HANDLE Process() const noexcept { return process_.Get(); }
    DWORD Id() const noexcept { return id_; }

    // Each fault seen so far at an address where an unloaded library lay: "C0000005 at
    // leaves_thread_timer.dll+0x1450 (unloaded), execution".
    std::vector<std::string> CallsIntoUnloaded() const;

    // What the watch and its debugger's thread share.
    struct Shared;

  private:
    std::shared_ptr<Shared> shared_;
    runtime::KernelHandleOwner process_;
    DWORD id_ = 0;
    runtime::KernelHandleOwner thread_;
};

} // namespace korvane::tests::window
