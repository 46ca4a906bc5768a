#pragma once

#include <string>

namespace vcl
{

// The root of the class library's objects: what an event hands its handler as the sender.
class TObject
{
  public:
    TObject() = default;
    virtual ~TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
};

// An object with a name, as the form description gives it.
class TComponent : public TObject
{
  public:
    explicit TComponent(std::wstring name) : name_(std::move(name)) {}
    const std::wstring& Name() const noexcept { return name_; }

  private:
    std::wstring name_;
};

} // namespace vcl
