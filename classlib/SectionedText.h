#pragma once
// A reader of sectioned text: UTF-16 lines of "key = value" under "[word word...]" headers, with "#"
// comments and blank lines. A value is a bare word, or a text in double quotes in which a backslash
// makes the next character stand for itself. Every fault names the line it is on.

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::classlib
{

struct SectionValue
{
    std::wstring text;
    bool quoted = false;
    int line = 0;
};

struct Section
{
    std::vector<std::wstring> header; // the words between the brackets
    int line = 0;
    std::map<std::wstring, SectionValue, std::less<>> values;
};

class SectionedTextReader
{
  public:
    // `subject` opens every fault's message: "<subject> is malformed: line 3: ...".
    explicit SectionedTextReader(std::wstring subject) : subject_(std::move(subject)) {}

    // Throws runtime::Error naming the subject and the line.
    [[noreturn]] void Fail(int line, const std::wstring& problem) const;

    std::vector<Section> Sections(std::wstring_view text) const;

    // The value of `key` read as a whole number, a quoted text, a bare name, or a name from `names`.
    int Integer(const Section& section, std::wstring_view key) const;
    std::wstring Text(const Section& section, std::wstring_view key) const;
    std::wstring Name(const Section& section, std::wstring_view key) const;
    int Named(const Section& section, std::wstring_view key,
              const std::map<std::wstring, int, std::less<>>& names) const;

    // Fails unless the section holds exactly the keys `keys`.
    void ExpectKeys(const Section& section, const std::set<std::wstring, std::less<>>& keys) const;

  private:
    SectionValue ParseValue(std::wstring_view text, int line) const;
    const SectionValue& Get(const Section& section, std::wstring_view key) const;

    std::wstring subject_;
};

} // namespace korvane::classlib
