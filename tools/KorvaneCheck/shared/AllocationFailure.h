#pragma once
// Which of a library's calls of KorvaneAlloc fail on purpose in the round that checks how the library
// copes when the host's memory runs out: the first (the default), every one, the n-th, or none.

#include <optional>
#include <string>
#include <string_view>

namespace korvane::tools
{

struct AllocationFailure
{
    enum class Which
    {
        None,
        First,
        Every,
        Nth,
    };
    Which which = Which::None;
    unsigned long n = 0; // for Nth, from 1

    // Whether call number `call` (from 1) of the round fails.
    bool Fails(unsigned long call) const noexcept
    {
        return which == Which::Every || (which == Which::First && call == 1) || (which == Which::Nth && call == n);
    }
};

// "none", "first", "every", "3".
std::wstring AllocationFailureText(const AllocationFailure& failure);
std::optional<AllocationFailure> ParseAllocationFailure(std::wstring_view text);

// For a person: "the first call of KorvaneAlloc failed", "every call ...", "call 3 ...".
std::wstring AllocationFailureWords(const AllocationFailure& failure);

} // namespace korvane::tools
