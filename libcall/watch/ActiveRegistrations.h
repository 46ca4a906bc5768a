#pragma once
// The registrations of the session that runs now, for the interposed functions: the system and the
// library call those without any context of the program's, so this is where they find it. One
// session runs at a time.

#include "libcall/watch/Registrations.h"

#include <memory>

namespace korvane::libcall
{

// The running session's registrations; null between sessions.
std::shared_ptr<Registrations> ActiveRegistrations();

// Whether a session runs, asked without a lock: for a caller that may come at any time, also while the
// process exits and the registrations are gone.
bool AnySessionRuns() noexcept;

// Makes `registrations` the running session's for its lifetime, and then the one before it again: a
// library that lets the window take a second press while it shows a box of its own runs a session
// inside its own.
class ActiveRegistrationsScope
{
  public:
    explicit ActiveRegistrationsScope(std::shared_ptr<Registrations> registrations);
    ~ActiveRegistrationsScope();
    ActiveRegistrationsScope(const ActiveRegistrationsScope&) = delete;
    ActiveRegistrationsScope& operator=(const ActiveRegistrationsScope&) = delete;

  private:
    std::shared_ptr<Registrations> outer_;
};

} // namespace korvane::libcall
