#pragma once
// A build of places.c, loaded so that it says where its own functions are: the test learns every address
// from the library rather than writing one down.

#include <cstdint>
#include <string>

#include "runtime/win32/HandleOwner.h"

namespace korvane::tools
{

// places/<build>.dll, from the test's working folder.
std::wstring PlacesLibraryPath(const char* build);

class PlacesLibrary
{
  public:
    explicit PlacesLibrary(const std::wstring& path);

    bool Loaded() const noexcept { return static_cast<bool>(module_); }

    // The RVA of an export (a function's first byte, or data).
    std::uint32_t ExportRva(const char* name) const;

    // Calls a Place... export, which answers the return address of a call on a marked line; its RVA.
    std::uint32_t CallRva(const char* name) const;

  private:
    std::uint32_t RvaOf(const void* address) const noexcept;

    runtime::ModuleOwner module_;
};

} // namespace korvane::tools
