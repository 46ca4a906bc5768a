#pragma once
// The texts every library is called with: a fixed table of the ones that break careless code, and
// more made from a seed, the same on every machine for the same seed.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace korvane::tools
{

struct CheckInput
{
    std::wstring key;  // names its round on the command line: "ascii"
    std::wstring name; // for a person: "ASCII"
    std::wstring text;
};

std::span<const CheckInput> FixedInputs();

// `count` inputs made from `seed`: unpaired surrogates, the noncharacters U+FFFE and U+FFFF, lengths at
// and around page multiples, very long texts, random mixes of everything but NUL.
std::vector<CheckInput> GeneratedInputs(std::uint32_t seed, unsigned count);

// The input of the series of loads that looks for leaks, and of the round where KorvaneAlloc fails: a
// short one (ASCII), so that they measure the library rather than the copying.
inline constexpr std::size_t LeakInputIndex = 1;

} // namespace korvane::tools
