#include "libcall/watch/ActiveRegistrations.h"

#include <atomic>
#include <mutex>
#include <utility>

namespace korvane::libcall
{
namespace
{

struct Active
{
    std::mutex lock;
    std::shared_ptr<Registrations> registrations;
};

Active& TheActive()
{
    static Active active;
    return active;
}

// Kept apart from the registrations, with nothing to destroy: it is still there after them.
std::atomic<bool>& SessionRuns()
{
    static std::atomic<bool> runs{false};
    return runs;
}

} // namespace

bool AnySessionRuns() noexcept
{
    return SessionRuns().load();
}

std::shared_ptr<Registrations> ActiveRegistrations()
{
    Active& active = TheActive();
    const std::lock_guard hold(active.lock);
    return active.registrations;
}

ActiveRegistrationsScope::ActiveRegistrationsScope(std::shared_ptr<Registrations> registrations)
{
    Active& active = TheActive();
    const std::lock_guard hold(active.lock);
    outer_ = std::exchange(active.registrations, std::move(registrations));
    SessionRuns().store(active.registrations != nullptr);
}

ActiveRegistrationsScope::~ActiveRegistrationsScope()
{
    Active& active = TheActive();
    const std::lock_guard hold(active.lock);
    active.registrations = std::move(outer_);
    SessionRuns().store(active.registrations != nullptr);
}

} // namespace korvane::libcall
