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

} // namespace korvane::tools
