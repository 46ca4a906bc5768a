#pragma once
// The program's own exceptions. Failures that the program expects travel as results; these are for
// the unexpected, which the application object reports once.

#include "runtime/memory/MemoryManager.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane::runtime
{

// Base of every exception of the program's own: a message meant for a person.
class Error
{
  public:
    explicit Error(std::wstring message) : message_(std::move(message)) {}
    virtual ~Error() = default;
    Error(const Error&) = default;
    Error& operator=(const Error&) = default;

    const std::wstring& Message() const noexcept { return message_; }

  private:
    std::wstring message_;
};

// Ends what is being done without a word to anyone: no report shows it, so it carries no text.
class SilentAbort : public Error
{
  public:
    SilentAbort() : Error(std::wstring()) {}
};

// What Korvane knows of an answer it refused: the library that gave it, the address, and what the
// memory manager makes of the block's supposed start (4 bytes before) and of the address itself.
struct InvalidAnswerRecord
{
    std::wstring library;
    std::uintptr_t answer = 0;
    AddressInBlocks blockStart;
    AddressInBlocks atAnswer;
};

// The memory manager was asked to release something that is not one of its live blocks. The message
// always begins "Invalid pointer operation"; for a library's answer the report goes on to say which
// library, which address and why.
class InvalidPointer : public Error
{
  public:
    InvalidPointer() : Error(std::wstring(InvalidPointerText)) {}
    explicit InvalidPointer(InvalidAnswerRecord record);

    static constexpr std::wstring_view InvalidPointerText = L"Invalid pointer operation";

    // What is known of the refused answer, when a library's answer was refused.
    const std::optional<InvalidAnswerRecord>& Answer() const noexcept { return answer_; }

  private:
    std::optional<InvalidAnswerRecord> answer_;
};

class OutOfMemory : public Error
{
  public:
    OutOfMemory() : Error(L"Out of memory") {}
};

// What a structured exception that left a library tells about itself, read while the library was
// still loaded.
struct FaultRecord
{
    std::wstring library;          // file name of the library that was called
    std::uint32_t code = 0;        // the exception code, EXCEPTION_ACCESS_VIOLATION for example
    std::uintptr_t address = 0;    // the instruction that raised it
    std::wstring moduleAtAddress;  // file name of the module that holds `address`, empty for none
    std::wstring modulePath;       // the same module's full path, empty for none
    std::uintptr_t moduleBase = 0; // where that module lies, 0 for none
    // For an access violation: 0 read, 1 write, 8 execution, and the address that was touched.
    std::optional<std::uintptr_t> accessKind;
    std::optional<std::uintptr_t> accessedAddress;
};

// A call into the memory where a library lay that Korvane had unloaded: something the library left
// behind came due. The call was stopped before anything ran there.
struct LateCallRecord
{
    std::wstring library;       // file name of the library that lay there
    std::uintptr_t address = 0; // where the call went
    std::uintptr_t offset = 0;  // the same from the library's start
    unsigned long thread = 0;   // the thread that made it
};

// A processor fault or another structured exception that a library let escape.
class LibraryFault : public Error
{
  public:
    explicit LibraryFault(FaultRecord record);
    const FaultRecord& Record() const noexcept { return record_; }

  private:
    FaultRecord record_;
};

// A C++ exception that a library let escape. Only its text is kept, so that nothing of the library's
// code is needed once the library is unloaded; `text` is empty when it carried none.
class LibraryCxxException : public Error
{
  public:
    LibraryCxxException(std::wstring library, std::wstring text, bool standard);
    const std::wstring& Library() const noexcept { return library_; }
    const std::wstring& Text() const noexcept { return text_; }

  private:
    std::wstring library_;
    std::wstring text_;
};

} // namespace korvane::runtime
