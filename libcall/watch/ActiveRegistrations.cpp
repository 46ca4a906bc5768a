#include "libcall/watch/ActiveRegistrations.h"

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

} // namespace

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
}

ActiveRegistrationsScope::~ActiveRegistrationsScope()
{
    Active& active = TheActive();
    const std::lock_guard hold(active.lock);
    active.registrations = std::move(outer_);
}

} // namespace korvane::libcall
