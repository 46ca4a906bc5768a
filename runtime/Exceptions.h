#pragma once
// The run time's exceptions. Failures that the program expects travel as results; these are for the
// unexpected, which the application object reports once.

#include <cstdint>
#include <string>

namespace rtl
{

// Base of every exception of the program's own: a message meant for a person.
class Exception
{
  public:
    explicit Exception(std::wstring message) : message_(std::move(message)) {}
    virtual ~Exception() = default;
    Exception(const Exception&) = default;
    Exception& operator=(const Exception&) = default;

    const std::wstring& Message() const noexcept { return message_; }

  private:
    std::wstring message_;
};

// The silent exception: it ends what is being done and is not shown to anyone.
class EAbort : public Exception
{
  public:
    EAbort() : Exception(L"Operation aborted") {}
};

// Raised when the memory manager is asked to release something that is not one of its live blocks.
class EInvalidPointer : public Exception
{
  public:
    EInvalidPointer() : Exception(L"Invalid pointer operation") {}
};

class EOutOfMemory : public Exception
{
  public:
    EOutOfMemory() : Exception(L"Out of memory") {}
};

// A processor fault or another structured exception that left foreign code.
class EExternal : public Exception
{
  public:
    EExternal(std::wstring message, std::uint32_t code, std::uintptr_t address)
        : Exception(std::move(message)), code_(code), address_(address)
    {
    }
    std::uint32_t Code() const noexcept { return code_; }
    std::uintptr_t Address() const noexcept { return address_; }

  private:
    std::uint32_t code_;
    std::uintptr_t address_;
};

class EAccessViolation : public EExternal
{
  public:
    using EExternal::EExternal;
};

// A C++ exception that a library let escape; only its text is kept, so that nothing of the library's
// code is needed once the library is unloaded.
class ELibraryException : public Exception
{
  public:
    using Exception::Exception;
};

} // namespace rtl
