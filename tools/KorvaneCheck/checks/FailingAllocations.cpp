#include "tools/KorvaneCheck/checks/FailingAllocations.h"

#include <atomic>

namespace korvane::tools
{
namespace
{

std::atomic<bool> standing{false};
AllocationFailure plan;
std::atomic<unsigned long> calls{0};
std::atomic<unsigned long> failed{0};

} // namespace

FailingAllocations::FailingAllocations(const AllocationFailure& failing) noexcept
{
    plan = failing;
    calls = 0;
    failed = 0;
    standing = true;
}

FailingAllocations::~FailingAllocations()
{
    standing = false;
}

bool FailingAllocations::NextFails() noexcept
{
    if (!standing)
        return false;
    const unsigned long call = ++calls;
    if (!plan.Fails(call))
        return false;
    ++failed;
    return true;
}

unsigned long FailingAllocations::Calls() noexcept
{
    return calls;
}

unsigned long FailingAllocations::Failed() noexcept
{
    return failed;
}

} // namespace korvane::tools
