#pragma once
// What a library does with the host's memory manager while GetMyText runs: the checker exports its
// own KorvaneAlloc and KorvaneFree (WatchedHostExports.cpp), which do exactly what Korvane's do and
// tell this watch about each block handed out and each release asked for. A release of anything but a
// block the library took in this call is a misuse, refused or not.

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::tools
{

class ReleaseWatch
{
  public:
    // Watches from now until the watch goes: `input` is the text the library was given, so that a
    // release of it can be named.
    explicit ReleaseWatch(const wchar_t* input) noexcept;
    ~ReleaseWatch();
    ReleaseWatch(const ReleaseWatch&) = delete;
    ReleaseWatch& operator=(const ReleaseWatch&) = delete;

    // Each misuse seen by the watch last in place, as a person reads it: "KorvaneFree on its input
    // (refused)". Empty when there was none.
    static std::vector<std::wstring> Misuses();

    // Called by the exports, from any thread.
    static void Allocated(const void* block) noexcept;
    // `refused` tells whether the memory manager refused the release; `describe` is what the address
    // was to the memory manager just before.
    static void Releasing(const void* block, bool refused, const std::wstring& describe) noexcept;
};

} // namespace korvane::tools
