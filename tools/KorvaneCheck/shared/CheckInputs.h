#pragma once
// The texts every library is called with: the ones that break careless code.

#include <span>
#include <string>

namespace korvane::tools
{

struct CheckInput
{
    const wchar_t* name;
    std::wstring text;
};

std::span<const CheckInput> CheckInputs();

// The input of the series of loads that looks for leaks: a short one (ASCII), so that the series
// measures the load and the unload rather than the copying.
inline constexpr std::size_t LeakInputIndex = 1;

} // namespace korvane::tools
