/*
 * The second sample library, in C++ with the standard library: GetMyText answers with the case of
 * every ASCII letter and every Polish letter swapped. "Edit1" becomes "eDIT1", "Zażółć gęślą jaźń"
 * becomes "zAŻÓŁĆ GĘŚLĄ JAŹŃ". Every other code unit (digits, other scripts, both halves of a
 * surrogate pair, unpaired surrogates) is kept as it is, so the answer has exactly as many code units
 * as the input, every UTF-16 text stays well-formed, and a second swap gives the input back.
 *
 * It builds the answer in a std::wstring, finds the Polish letters in a std::map, and reports a
 * missing answer block with an exception of its own, which it catches before returning: no exception
 * may leave GetMyText. Its C++ run time is linked in statically (korvane_add_plugin does that, and the
 * contract page's command lines say -static), and korvane_plugin_cxx.h gives back at every unload what
 * that run time keeps, so that nothing is left behind however often Korvane loads the library.
 *
 * It is built as "cppSampleLibrary.dll", so that it does not replace the first sample; to use it,
 * copy it beside Korvane.exe as "mySampleLibrary.dll".
 */
#include <korvane_plugin_cxx.h>

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>

namespace korvane::samples
{
namespace
{

// The answer's block could not be had: the process that loaded the library offers no memory manager of
// Korvane's, or it has none to give.
class NoAnswerBlock : public std::runtime_error
{
  public:
    NoAnswerBlock() : std::runtime_error("no block for the answer") {}
};

// Each Polish letter and its other case, both ways. Written as escapes so that any compiler reads them
// the same, whatever it takes the source's encoding to be.
std::map<wchar_t, wchar_t> PolishCaseSwaps()
{
    constexpr std::wstring_view upper = L"\u0104\u0106\u0118\u0141\u0143\u00D3\u015A\u0179\u017B"; // ĄĆĘŁŃÓŚŹŻ
    constexpr std::wstring_view lower = L"\u0105\u0107\u0119\u0142\u0144\u00F3\u015B\u017A\u017C"; // ąćęłńóśźż
    static_assert(upper.size() == lower.size());
    std::map<wchar_t, wchar_t> swaps;
    for (std::size_t i = 0; i < upper.size(); ++i)
    {
        swaps.emplace(upper[i], lower[i]);
        swaps.emplace(lower[i], upper[i]);
    }
    return swaps;
}

std::wstring SwapCase(std::wstring_view text)
{
    constexpr wchar_t asciiCaseDistance = L'a' - L'A';
    const std::map<wchar_t, wchar_t> polish = PolishCaseSwaps();
    std::wstring swapped;
    swapped.reserve(text.size());
    for (const wchar_t unit : text)
    {
        if (unit >= L'a' && unit <= L'z')
            swapped += static_cast<wchar_t>(unit - asciiCaseDistance);
        else if (unit >= L'A' && unit <= L'Z')
            swapped += static_cast<wchar_t>(unit + asciiCaseDistance);
        else if (const auto letter = polish.find(unit); letter != polish.end())
            swapped += letter->second;
        else
            swapped += unit; // surrogates are no letters: a pair keeps both its halves
    }
    return swapped;
}

wchar_t* ToAnswer(const std::wstring& text)
{
    wchar_t* const answer = KorvaneMakeAnswer(text.data(), text.size());
    if (answer == nullptr)
        throw NoAnswerBlock();
    return answer;
}

} // namespace
} // namespace korvane::samples

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    try
    {
        return korvane::samples::ToAnswer(korvane::samples::SwapCase(text));
    }
    catch (const std::exception&)
    {
        // Out of memory or no block: no answer, which Korvane shows as an empty text.
        return nullptr;
    }
}
