#pragma once

#include "classlib/EventSource.h"

#include <string>

namespace korvane::classlib
{

// An object with the name its description gives it: a form, a control, the application.
class NamedObject : public EventSource
{
  public:
    explicit NamedObject(std::wstring name) : name_(std::move(name)) {}
    const std::wstring& Name() const noexcept { return name_; }

  private:
    std::wstring name_;
};

} // namespace korvane::classlib
