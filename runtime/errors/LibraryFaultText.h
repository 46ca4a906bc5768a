#pragma once
// The words in which Korvane tells the person at the desk that a library broke down.

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane::runtime
{

struct FaultRecord;
struct InvalidAnswerRecord;
struct LateCallRecord;

// What the library did, in plain words, for an exception code: "read or wrote memory it may not
// touch" for an access violation; a sentence for codes the program does not know.
std::wstring_view FaultWords(std::uint32_t code);

// The whole report of a fault: the library, what happened, that Korvane unloaded it and goes on, and
// then the technical detail (code, addresses).
std::wstring LibraryFaultMessage(const FaultRecord& record);

// The report of a C++ exception that left the library; `text` is what it carried (empty for none),
// `standard` whether it was a std::exception at all.
std::wstring LibraryCxxExceptionMessage(const std::wstring& library, const std::wstring& text, bool standard);

// The report of an answer that is not 4 bytes past the start of a live block: "Invalid pointer
// operation", then the library, that Korvane goes on, and why the address is no such block.
std::wstring InvalidAnswerMessage(const InvalidAnswerRecord& record);

// The report of a call into a library after Korvane had unloaded it: something the library left
// behind came due, and Korvane stopped it.
std::wstring LibraryLateCallMessage(const LateCallRecord& record);

// An address as 16 hexadecimal digits, the way every report spells addresses.
std::wstring AddressText(std::uintptr_t address);

} // namespace korvane::runtime
