#pragma once
// A minidump of the child at the moment a fault leaves GetMyText, written on the faulting thread while
// the fault is being handled, so that the library's frames are still on the stack for a debugger.

#include "runtime/guard/FaultGuard.h"
#include "tools/KorvaneCheck/shared/Minidump.h"

#include <string>

namespace korvane::tools
{

class FaultDump final : public runtime::FaultWitness
{
  public:
    explicit FaultDump(std::wstring path) noexcept : path_(std::move(path)) {}

    void Faulting(EXCEPTION_POINTERS& fault) noexcept override
    {
        written_ = writer_.Write(GetCurrentProcess(), path_, &fault, GetCurrentThreadId());
    }

    bool Written() const noexcept { return written_; }
    const std::wstring& Path() const noexcept { return path_; }

  private:
    MinidumpWriter writer_;
    std::wstring path_;
    bool written_ = false;
};

} // namespace korvane::tools
