#pragma once

#include <functional>

namespace korvane::classlib
{

// Anything that raises events: what an event hands its handler as the sender. Not copyable, since a
// handler may hold on to the sender it was given.
class EventSource
{
  public:
    EventSource() = default;
    virtual ~EventSource() = default;
    EventSource(const EventSource&) = delete;
    EventSource& operator=(const EventSource&) = delete;
};

// A handler of an event, called with the object that raised it.
using EventHandler = std::function<void(EventSource* sender)>;

} // namespace korvane::classlib
