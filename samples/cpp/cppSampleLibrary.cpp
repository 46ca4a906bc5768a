/*
 * The second sample library, in C++ without the C++ run time: GetMyText answers with the case of
 * every ASCII letter and every Polish letter swapped. "Edit1" becomes "eDIT1", "Zażółć gęślą jaźń"
 * becomes "zAŻÓŁĆ GĘŚLĄ JAŹŃ". Every other code unit (digits, other scripts, both halves of a
 * surrogate pair, unpaired surrogates) is kept as it is, so the answer has exactly as many code units
 * as the input, every UTF-16 text stays well-formed, and a second swap gives the input back.
 *
 * Korvane loads the library for one call and unloads it again, so it must not carry a C++ run time
 * of its own: it is compiled with -fno-exceptions -fno-rtti, and anything needing libstdc++
 * (operator new, a throw, a guarded static) must not creep in: linked by the C driver, as the
 * contract page shows, such code fails to link; built with korvane_add_plugin, the check after
 * linking refuses its import of libstdc++-6.dll. Templates, constexpr and header-only parts of the
 * standard library are fine.
 *
 * It is built as "cppSampleLibrary.dll", so that it does not replace the first sample; to use it,
 * copy it beside Korvane.exe as "mySampleLibrary.dll".
 */
#include <korvane_plugin.h>

namespace korvane::samples
{
namespace
{

struct LetterCase
{
    wchar_t upper;
    wchar_t lower;
};

// Written as escapes so that any compiler reads them the same, whatever it takes the source's
// encoding to be.
constexpr LetterCase PolishLetters[] = {
    {L'\u0104', L'\u0105'}, // Ą ą
    {L'\u0106', L'\u0107'}, // Ć ć
    {L'\u0118', L'\u0119'}, // Ę ę
    {L'\u0141', L'\u0142'}, // Ł ł
    {L'\u0143', L'\u0144'}, // Ń ń
    {L'\u00D3', L'\u00F3'}, // Ó ó
    {L'\u015A', L'\u015B'}, // Ś ś
    {L'\u0179', L'\u017A'}, // Ź ź
    {L'\u017B', L'\u017C'}, // Ż ż
};

constexpr wchar_t SwapCase(wchar_t unit)
{
    constexpr wchar_t asciiCaseDistance = L'a' - L'A';
    if (unit >= L'a' && unit <= L'z')
        return static_cast<wchar_t>(unit - asciiCaseDistance);
    if (unit >= L'A' && unit <= L'Z')
        return static_cast<wchar_t>(unit + asciiCaseDistance);
    for (const LetterCase& letter : PolishLetters)
    {
        if (unit == letter.upper)
            return letter.lower;
        if (unit == letter.lower)
            return letter.upper;
    }
    return unit;
}

static_assert(SwapCase(L'E') == L'e' && SwapCase(L'e') == L'E' && SwapCase(L'1') == L'1');
static_assert(SwapCase(L'\u017C') == L'\u017B' && SwapCase(L'\u0141') == L'\u0142');
// Surrogates are no letters: a pair keeps both its halves.
static_assert(SwapCase(L'\xD83D') == L'\xD83D' && SwapCase(L'\xDE00') == L'\xDE00');

} // namespace
} // namespace korvane::samples

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    const size_t length = wcslen(text);
    wchar_t* const answer = KorvaneAllocAnswer(length);
    if (answer == nullptr)
        return nullptr;
    for (size_t i = 0; i < length; ++i)
        answer[i] = korvane::samples::SwapCase(text[i]);
    return answer;
}
