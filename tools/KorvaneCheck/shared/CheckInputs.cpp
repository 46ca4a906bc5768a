#include "tools/KorvaneCheck/shared/CheckInputs.h"

#include <array>
#include <random>

namespace korvane::tools
{
namespace
{

// 16 code units of ASCII, Polish letters and a surrogate pair; repeated, it makes the long input
// without cutting a pair in two.
constexpr std::wstring_view Mixed = L"Edit1 żółć \U0001F600 ab";
static_assert(Mixed.size() == 16);

std::wstring Repeated(std::size_t units)
{
    std::wstring text;
    text.reserve(units + Mixed.size());
    while (text.size() < units)
        text += Mixed;
    // Cut, but never inside a pair: a lone high surrogate at the end would be an input of its own kind.
    text.resize(units);
    if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF)
        text.back() = L'x';
    return text;
}

// A page holds this many code units.
constexpr std::size_t PageUnits = 4096 / sizeof(wchar_t);

// The kinds of generated input, taken in turn.
enum class Kind
{
    Unpaired,      // lone surrogates among other code units
    Noncharacters, // U+FFFE and U+FFFF among others
    PageLength,    // a length of a number of pages, or one code unit more or less
    Long,          // from 1 to 4 MiB
    Mixed,         // any code unit but NUL
    Count,
};

std::wstring Make(Kind kind, std::mt19937& random, std::wstring& name)
{
    // mt19937's numbers are the same everywhere for a seed; the standard distributions are not, so the
    // range is taken by hand (a slight bias does not matter here).
    const auto pick = [&](std::uint32_t low, std::uint32_t high) {
        return low + static_cast<std::uint32_t>(random() % (std::uint64_t{high} - low + 1));
    };
    switch (kind)
    {
    case Kind::Unpaired: {
        std::wstring text = Repeated(pick(1, 64));
        for (std::uint32_t i = pick(1, 4); i > 0; --i)
            text.insert(text.begin() + pick(0, static_cast<std::uint32_t>(text.size())),
                        static_cast<wchar_t>(pick(0, 1) ? pick(0xD800, 0xDBFF) : pick(0xDC00, 0xDFFF)));
        name = L"unpaired surrogates";
        return text;
    }
    case Kind::Noncharacters: {
        std::wstring text = Repeated(pick(0, 32));
        for (std::uint32_t i = pick(1, 4); i > 0; --i)
            text.insert(text.begin() + pick(0, static_cast<std::uint32_t>(text.size())),
                        pick(0, 1) ? L'\xFFFF' : L'\xFFFE');
        name = L"U+FFFE and U+FFFF";
        return text;
    }
    case Kind::PageLength: {
        const std::size_t units = PageUnits * pick(1, 4) + pick(0, 2) - 1;
        name = L"a length around a page multiple";
        return Repeated(units);
    }
    case Kind::Long:
        name = L"a long text";
        return Repeated(std::size_t{pick(1, 4)} * 1024 * 1024 / sizeof(wchar_t) + pick(0, 7));
    default: {
        std::wstring text(pick(1, 256), L'a');
        for (wchar_t& unit : text)
            unit = static_cast<wchar_t>(pick(1, 0xFFFF));
        name = L"any code units but NUL";
        return text;
    }
    }
}

} // namespace

std::span<const CheckInput> FixedInputs()
{
    static const std::array<CheckInput, 6> inputs{{
        {L"empty", L"empty text", L""},
        {L"ascii", L"ASCII", L"Edit1"},
        {L"polish", L"Polish letters", L"Zażółć gęślą jaźń"},
        {L"pairs", L"surrogate pairs", L"a\U0001F600b\U00010348c"},
        {L"unpaired", L"unpaired surrogates", L"x\xD800y\xDC00z"},
        {L"1mib", L"a text of 1 MiB", Repeated(std::size_t{1024} * 1024 / sizeof(wchar_t))},
    }};
    return inputs;
}

std::vector<CheckInput> GeneratedInputs(std::uint32_t seed, unsigned count)
{
    std::mt19937 random(seed);
    std::vector<CheckInput> inputs;
    inputs.reserve(count);
    for (unsigned i = 0; i < count; ++i)
    {
        std::wstring name;
        std::wstring text = Make(static_cast<Kind>(i % static_cast<unsigned>(Kind::Count)), random, name);
        inputs.push_back({L"generated-" + std::to_wstring(i + 1), L"generated " + std::to_wstring(i + 1) + L", " + name,
                          std::move(text)});
    }
    return inputs;
}

} // namespace korvane::tools
