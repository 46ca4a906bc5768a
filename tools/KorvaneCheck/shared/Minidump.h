#pragma once
// Minidumps for an author's debugger: of a child at the moment a fault leaves GetMyText (written by the
// child itself, on the faulting thread, before anything is unwound), and of a child that hangs (written
// by the parent before it ends the child). Both go into the folder that --dump-dir names.

#include "runtime/win32/HandleOwner.h"

#include <string>
#include <string_view>

#include <windows.h>

#include <dbghelp.h>

namespace korvane::tools
{

// "<folder>\<library's file name without its extension>-<round>.dmp".
std::wstring MinidumpPath(const std::wstring& folder, const std::wstring& library, std::wstring_view round);

// The system's dump writer (dbghelp.dll), loaded from the system folder only when dumps are asked for,
// so that a check without them starts no faster or slower for it.
class MinidumpWriter
{
  public:
    MinidumpWriter() noexcept;

    // Writes a minidump of `process` (its threads' stacks, its modules, and the fault's thread and record
    // when `fault` is given, raised on `faultThread` of that process) into `path`; false when it could not.
    bool Write(HANDLE process, const std::wstring& path, EXCEPTION_POINTERS* fault = nullptr,
               DWORD faultThread = 0) const noexcept;

  private:
    using WriteDump = decltype(&MiniDumpWriteDump);

    runtime::ModuleOwner dbghelp_;
    WriteDump writeDump_ = nullptr;
};

} // namespace korvane::tools
