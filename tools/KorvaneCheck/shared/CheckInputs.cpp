#include "tools/KorvaneCheck/shared/CheckInputs.h"

#include <array>

namespace korvane::tools
{
namespace
{

// 16 code units of ASCII, Polish letters and a surrogate pair; repeated, it makes the long input
// without cutting a pair in two.
constexpr std::wstring_view Mixed = L"Edit1 żółć \U0001F600 ab";
static_assert(Mixed.size() == 16);

std::wstring OneMebibyte()
{
    constexpr std::size_t units = std::size_t{1024} * 1024 / sizeof(wchar_t);
    std::wstring text;
    text.reserve(units);
    while (text.size() < units)
        text += Mixed;
    return text;
}

} // namespace

std::span<const CheckInput> CheckInputs()
{
    static const std::array<CheckInput, 6> inputs{{
        {L"empty text", L""},
        {L"ASCII", L"Edit1"},
        {L"Polish letters", L"Zażółć gęślą jaźń"},
        {L"surrogate pairs", L"a\U0001F600b\U00010348c"},
        {L"unpaired surrogates", L"x\xD800y\xDC00z"},
        {L"a text of 1 MiB", OneMebibyte()},
    }};
    return inputs;
}

} // namespace korvane::tools
