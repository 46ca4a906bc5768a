#pragma once
// The round in which the host's memory manager runs out on purpose: while one of these stands, the
// checker's KorvaneAlloc fails (returns NULL) for the calls its plan names. One at a time.

#include "tools/KorvaneCheck/shared/AllocationFailure.h"

namespace korvane::tools
{

class FailingAllocations
{
  public:
    explicit FailingAllocations(const AllocationFailure& plan) noexcept;
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;

    // Called by KorvaneAlloc, from any thread: whether this call fails.
    static bool NextFails() noexcept;

    // How many calls there were while the last one stood, and how many of them failed.
    static unsigned long Calls() noexcept;
    static unsigned long Failed() noexcept;
};

} // namespace korvane::tools
