#include "tools/KorvaneCheck/checks/ReleaseWatch.h"

#include "runtime/errors/Errors.h"

#include <algorithm>
#include <mutex>

namespace korvane::tools
{
namespace
{

// What the watch saw. The library may call the exports from threads of its own, so each access
// holds the lock.
struct Seen
{
    std::mutex lock;
    bool watching = false;
    const wchar_t* input = nullptr;
    std::vector<std::uintptr_t> allocated;
    std::vector<std::wstring> misuses;
};

Seen& Watch()
{
    static Seen seen;
    return seen;
}

// More than this many misuses tell nothing more, and the list must stay small.
constexpr std::size_t MaxMisuses = 8;

} // namespace

ReleaseWatch::ReleaseWatch(const wchar_t* input) noexcept
{
    Seen& seen = Watch();
    const std::lock_guard guard(seen.lock);
    seen.watching = true;
    seen.input = input;
    seen.allocated.clear();
    seen.misuses.clear();
}

ReleaseWatch::~ReleaseWatch()
{
    Seen& seen = Watch();
    const std::lock_guard guard(seen.lock);
    seen.watching = false;
}

std::vector<std::wstring> ReleaseWatch::Misuses()
{
    Seen& seen = Watch();
    const std::lock_guard guard(seen.lock);
    return seen.misuses;
}

void ReleaseWatch::Allocated(const void* block) noexcept
{
    Seen& seen = Watch();
    const std::lock_guard guard(seen.lock);
    if (!seen.watching || block == nullptr)
        return;
    try
    {
        seen.allocated.push_back(reinterpret_cast<std::uintptr_t>(block));
    }
    catch (...)
    {
        // Out of memory: the block is simply not known as the library's, which errs towards a report.
    }
}

void ReleaseWatch::Releasing(const void* block, bool refused, const std::wstring& describe) noexcept
{
    Seen& seen = Watch();
    const std::lock_guard guard(seen.lock);
    if (!seen.watching || block == nullptr || seen.misuses.size() >= MaxMisuses)
        return;
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    const auto own = std::find(seen.allocated.begin(), seen.allocated.end(), address);
    if (!refused && own != seen.allocated.end())
    {
        seen.allocated.erase(own);
        return;
    }
    try
    {
        std::wstring what = block == seen.input ? L"its input (" + describe + L")" : describe;
        if (!refused)
            what += L", which it did not allocate in this call";
        seen.misuses.push_back(L"KorvaneFree on " + what + (refused ? L" (refused)" : L" (released)"));
    }
    catch (...)
    {
    }
}

} // namespace korvane::tools
