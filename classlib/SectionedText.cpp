/*
 * Reads a whole text into sections in one pass, then hands out their values with a check of their
 * form. Sections cuts the text into rows and sends what follows each '=' through ParseValue, which
 * records whether it was quoted and on which line it stood. Integer, Text, Name and Named look a
 * value up through Get and use that record to accept or refuse it. Faults end in Fail, which
 * throws, so no partial result is returned.
 */
#include "classlib/SectionedText.h"

#include "runtime/errors/Errors.h"

#include <algorithm>
#include <charconv>

namespace korvane::classlib
{
namespace
{

// Removing '\r' lets rows that end in CRLF read like rows that end in LF. The result is a view
// into the caller's text.
std::wstring_view Trim(std::wstring_view text)
{
    const auto first = text.find_first_not_of(L" \t\r");
    if (first == std::wstring_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(L" \t\r") - first + 1);
}

std::vector<std::wstring> Words(std::wstring_view text)
{
    std::vector<std::wstring> words;
    // Trimming before each word means that repeated blanks yield no empty words, and a blank text
    // yields an empty vector.
    while (!(text = Trim(text)).empty())
    {
        const auto end = text.find_first_of(L" \t");
        words.emplace_back(text.substr(0, end));
        text = end == std::wstring_view::npos ? std::wstring_view{} : text.substr(end);
    }
    return words;
}

} // namespace

void SectionedTextReader::Fail(int line, const std::wstring& problem) const
{
    throw runtime::Error(subject_ + L" is malformed: line " + std::to_wstring(line) + L": " + problem + L".");
}

std::vector<Section> SectionedTextReader::Sections(std::wstring_view text) const
{
    std::vector<Section> sections;
    int line = 0;
    while (!text.empty())
    {
        ++line;
        const auto end = text.find(L'\n');
        // On the last row end may be npos; substr then takes all that is left, so a final newline
        // is optional.
        std::wstring_view row = text.substr(0, end);
        text = end == std::wstring_view::npos ? std::wstring_view{} : text.substr(end + 1);
        row = Trim(row);
        if (row.empty() || row.front() == L'#')
            continue;
        if (row.front() == L'[')
        {
            // A row of a single '[' fails here as well, so the size() - 2 below cannot wrap
            // around.
            if (row.back() != L']')
                Fail(line, L"a section header must end with ']'");
            sections.push_back(Section{Words(row.substr(1, row.size() - 2)), line, {}});
            continue;
        }
        if (sections.empty())
            Fail(line, L"a value before the first [section]");
        // The first '=' divides the row, so a value may itself contain '='.
        const auto equals = row.find(L'=');
        if (equals == std::wstring_view::npos)
            Fail(line, L"expected 'key = value'");
        const std::wstring key(Trim(row.substr(0, equals)));
        SectionValue value = ParseValue(Trim(row.substr(equals + 1)), line);
        // emplace leaves an existing key untouched and reports false. Keys need to be unique only
        // within their section, and sections with equal headers stay separate.
        if (!sections.back().values.emplace(key, std::move(value)).second)
            Fail(line, L"'" + key + L"' is given twice");
    }
    return sections;
}

int SectionedTextReader::Integer(const Section& section, std::wstring_view key) const
{
    const SectionValue& value = Get(section, key);
    int number = 0;
    // Narrowing can turn other characters into digits: U+0131 becomes 0x31, which is '1'. The
    // any_of test below looks at the wide text to refuse these.
    const std::string ascii(value.text.begin(), value.text.end());
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), number);
    // The end test refuses "12x", where parsing stops after 12, and error covers numbers too large
    // for int. A leading minus is accepted, a plus is not.
    if (value.quoted || value.text.empty() || error != std::errc{} || end != ascii.data() + ascii.size() ||
        std::any_of(value.text.begin(), value.text.end(), [](wchar_t c) { return c > 127; }))
        Fail(value.line, L"'" + std::wstring(key) + L"' must be a whole number");
    return number;
}

std::wstring SectionedTextReader::Text(const Section& section, std::wstring_view key) const
{
    const SectionValue& value = Get(section, key);
    if (!value.quoted)
        Fail(value.line, L"'" + std::wstring(key) + L"' must be a text in double quotes");
    return value.text;
}

std::wstring SectionedTextReader::Name(const Section& section, std::wstring_view key) const
{
    const SectionValue& value = Get(section, key);
    if (value.quoted)
        Fail(value.line, L"'" + std::wstring(key) + L"' must be a name, not a quoted text");
    return value.text;
}

int SectionedTextReader::Named(const Section& section, std::wstring_view key,
                               const std::map<std::wstring, int, std::less<>>& names) const
{
    const std::wstring name = Name(section, key);
    const auto found = names.find(name);
    if (found == names.end())
        Fail(Get(section, key).line, L"unknown " + std::wstring(key) + L" '" + name + L"'");
    return found->second;
}

void SectionedTextReader::ExpectKeys(const Section& section, const std::set<std::wstring, std::less<>>& keys) const
{
    // Unknown keys are reported first, at their own line; a missing key has no line, so the
    // section header's is given.
    for (const auto& [key, value] : section.values)
        if (!keys.contains(key))
            Fail(value.line, L"unknown key '" + key + L"'");
    for (const auto& key : keys)
        if (!section.values.contains(key))
            Fail(section.line, L"'" + key + L"' is missing");
}

SectionValue SectionedTextReader::ParseValue(std::wstring_view text, int line) const
{
    // Without an opening quote the text is kept as it stands, backslashes included, and may be
    // empty.
    if (text.empty() || text.front() != L'"')
        return SectionValue{std::wstring(text), false, line};
    // A quoted text: \" and \\ stand for themselves; nothing may follow the closing quote.
    std::wstring unquoted;
    for (std::size_t i = 1; i < text.size(); ++i)
    {
        if (text[i] == L'"')
        {
            if (i + 1 != text.size())
                Fail(line, L"text after the closing quote");
            return SectionValue{std::move(unquoted), true, line};
        }
        // The escaped character is appended without being tested, so its quote does not close the
        // text: "a\"b" gives a"b. A backslash at the very end has nothing to escape and runs into
        // the failure below.
        if (text[i] == L'\\' && i + 1 < text.size())
            ++i;
        unquoted += text[i];
    }
    Fail(line, L"a text without its closing quote");
}

// The reference points into section and is valid only as long as that entry is.
const SectionValue& SectionedTextReader::Get(const Section& section, std::wstring_view key) const
{
    const auto found = section.values.find(key);
    if (found == section.values.end())
        Fail(section.line, L"'" + std::wstring(key) + L"' is missing");
    return found->second;
}

} // namespace korvane::classlib
