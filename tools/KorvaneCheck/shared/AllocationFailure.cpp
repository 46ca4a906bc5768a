#include "tools/KorvaneCheck/shared/AllocationFailure.h"

#include <cwchar>

namespace korvane::tools
{

std::wstring AllocationFailureText(const AllocationFailure& failure)
{
    switch (failure.which)
    {
    case AllocationFailure::Which::None:
        return L"none";
    case AllocationFailure::Which::First:
        return L"first";
    case AllocationFailure::Which::Every:
        return L"every";
    case AllocationFailure::Which::Nth:
        return std::to_wstring(failure.n);
    }
    return L"none";
}

std::optional<AllocationFailure> ParseAllocationFailure(std::wstring_view text)
{
    using Which = AllocationFailure::Which;
    if (text == L"none")
        return AllocationFailure{Which::None, 0};
    if (text == L"first")
        return AllocationFailure{Which::First, 0};
    if (text == L"every")
        return AllocationFailure{Which::Every, 0};
    const std::wstring digits(text);
    wchar_t* end = nullptr;
    const unsigned long n = std::wcstoul(digits.c_str(), &end, 10);
    if (digits.empty() || digits[0] == L'-' || *end != L'\0' || n == 0 || n > 1000000)
        return std::nullopt;
    return AllocationFailure{Which::Nth, n};
}

std::wstring AllocationFailureWords(const AllocationFailure& failure)
{
    switch (failure.which)
    {
    case AllocationFailure::Which::None:
        return L"no call of KorvaneAlloc failed";
    case AllocationFailure::Which::First:
        return L"the first call of KorvaneAlloc failed";
    case AllocationFailure::Which::Every:
        return L"every call of KorvaneAlloc failed";
    case AllocationFailure::Which::Nth:
        return L"call " + std::to_wstring(failure.n) + L" of KorvaneAlloc failed";
    }
    return {};
}

} // namespace korvane::tools
