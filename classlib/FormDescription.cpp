#include "FormDescription.h"

#include "runtime/Exceptions.h"
#include "runtime/Utf8.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>
#include <set>

#include <windows.h>

namespace vcl
{
namespace
{

// Names that a description may use for colours and character sets.
const std::map<std::wstring, int, std::less<>> systemColors = {
    {L"btnface", COLOR_BTNFACE},
    {L"window", COLOR_WINDOW},
    {L"windowtext", COLOR_WINDOWTEXT},
    {L"btntext", COLOR_BTNTEXT},
};
const std::map<std::wstring, int, std::less<>> charsets = {
    {L"default", DEFAULT_CHARSET},
    {L"ansi", ANSI_CHARSET},
    {L"easteurope", EASTEUROPE_CHARSET},
};

// The keys of each kind of section, each required exactly once.
const std::set<std::wstring, std::less<>> formKeys = {L"caption",       L"left",         L"top",        L"client-width",
                                                      L"client-height", L"color",        L"font-name",  L"font-height",
                                                      L"font-color",    L"font-charset", L"font-style", L"text-height"};
const std::set<std::wstring, std::less<>> editKeys = {L"left", L"top", L"width", L"height", L"tab-order", L"text"};
const std::set<std::wstring, std::less<>> buttonKeys = {L"left",      L"top",     L"width",   L"height",
                                                        L"tab-order", L"caption", L"on-click"};

struct Value
{
    std::wstring text;
    bool quoted = false;
    int line = 0;
};

struct Section
{
    std::vector<std::wstring> header; // kind, name[, class]
    int line = 0;
    std::map<std::wstring, Value, std::less<>> values;
};

class Parser
{
  public:
    Parser(std::wstring_view origin) : origin_(origin) {}

    [[noreturn]] void Fail(int line, const std::wstring& problem) const
    {
        throw rtl::Exception(L"The form description " + std::wstring(origin_) + L" is malformed: line " +
                             std::to_wstring(line) + L": " + problem + L".");
    }

    std::vector<Section> Sections(std::wstring_view text) const
    {
        std::vector<Section> sections;
        int line = 0;
        while (!text.empty())
        {
            ++line;
            const auto end = text.find(L'\n');
            std::wstring_view row = text.substr(0, end);
            text = end == std::wstring_view::npos ? std::wstring_view{} : text.substr(end + 1);
            row = Trim(row);
            if (row.empty() || row.front() == L'#')
                continue;
            if (row.front() == L'[')
            {
                if (row.back() != L']')
                    Fail(line, L"a section header must end with ']'");
                sections.push_back(Section{Words(row.substr(1, row.size() - 2)), line, {}});
                continue;
            }
            if (sections.empty())
                Fail(line, L"a value before the first [section]");
            const auto equals = row.find(L'=');
            if (equals == std::wstring_view::npos)
                Fail(line, L"expected 'key = value'");
            const std::wstring key(Trim(row.substr(0, equals)));
            Value value = ParseValue(Trim(row.substr(equals + 1)), line);
            if (!sections.back().values.emplace(key, std::move(value)).second)
                Fail(line, L"'" + key + L"' is given twice");
        }
        return sections;
    }

    int Integer(const Section& section, std::wstring_view key) const
    {
        const Value& value = Get(section, key);
        int number = 0;
        const std::string ascii(value.text.begin(), value.text.end());
        const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), number);
        if (value.quoted || value.text.empty() || error != std::errc{} || end != ascii.data() + ascii.size() ||
            std::any_of(value.text.begin(), value.text.end(), [](wchar_t c) { return c > 127; }))
            Fail(value.line, L"'" + std::wstring(key) + L"' must be a whole number");
        return number;
    }

    std::wstring Text(const Section& section, std::wstring_view key) const
    {
        const Value& value = Get(section, key);
        if (!value.quoted)
            Fail(value.line, L"'" + std::wstring(key) + L"' must be a text in double quotes");
        return value.text;
    }

    std::wstring Name(const Section& section, std::wstring_view key) const
    {
        const Value& value = Get(section, key);
        if (value.quoted)
            Fail(value.line, L"'" + std::wstring(key) + L"' must be a name, not a quoted text");
        return value.text;
    }

    int Named(const Section& section, std::wstring_view key,
              const std::map<std::wstring, int, std::less<>>& names) const
    {
        const std::wstring name = Name(section, key);
        const auto found = names.find(name);
        if (found == names.end())
            Fail(Get(section, key).line, L"unknown " + std::wstring(key) + L" '" + name + L"'");
        return found->second;
    }

    void ExpectKeys(const Section& section, const std::set<std::wstring, std::less<>>& keys) const
    {
        for (const auto& [key, value] : section.values)
            if (!keys.contains(key))
                Fail(value.line, L"unknown key '" + key + L"'");
        for (const auto& key : keys)
            if (!section.values.contains(key))
                Fail(section.line, L"'" + key + L"' is missing");
    }

  private:
    static std::wstring_view Trim(std::wstring_view text)
    {
        const auto first = text.find_first_not_of(L" \t\r");
        if (first == std::wstring_view::npos)
            return {};
        return text.substr(first, text.find_last_not_of(L" \t\r") - first + 1);
    }

    static std::vector<std::wstring> Words(std::wstring_view text)
    {
        std::vector<std::wstring> words;
        while (!(text = Trim(text)).empty())
        {
            const auto end = text.find_first_of(L" \t");
            words.emplace_back(text.substr(0, end));
            text = end == std::wstring_view::npos ? std::wstring_view{} : text.substr(end);
        }
        return words;
    }

    Value ParseValue(std::wstring_view text, int line) const
    {
        if (text.empty() || text.front() != L'"')
            return Value{std::wstring(text), false, line};
        // A quoted text: \" and \\ stand for themselves; nothing may follow the closing quote.
        std::wstring unquoted;
        for (std::size_t i = 1; i < text.size(); ++i)
        {
            if (text[i] == L'"')
            {
                if (i + 1 != text.size())
                    Fail(line, L"text after the closing quote");
                return Value{std::move(unquoted), true, line};
            }
            if (text[i] == L'\\' && i + 1 < text.size())
                ++i;
            unquoted += text[i];
        }
        Fail(line, L"a text without its closing quote");
    }

    const Value& Get(const Section& section, std::wstring_view key) const
    {
        const auto found = section.values.find(key);
        if (found == section.values.end())
            Fail(section.line, L"'" + std::wstring(key) + L"' is missing");
        return found->second;
    }

    std::wstring_view origin_;
};

ControlDescription ParseControl(const Parser& parser, const Section& section, ControlKind kind)
{
    parser.ExpectKeys(section, kind == ControlKind::Edit ? editKeys : buttonKeys);
    ControlDescription control;
    control.kind = kind;
    control.name = section.header[1];
    control.left = parser.Integer(section, L"left");
    control.top = parser.Integer(section, L"top");
    control.width = parser.Integer(section, L"width");
    control.height = parser.Integer(section, L"height");
    control.tabOrder = parser.Integer(section, L"tab-order");
    if (kind == ControlKind::Edit)
        control.text = parser.Text(section, L"text");
    else
    {
        control.text = parser.Text(section, L"caption");
        control.onClick = parser.Name(section, L"on-click");
    }
    if (control.width < 0 || control.height < 0)
        parser.Fail(section.line, L"a control cannot have a negative size");
    return control;
}

} // namespace

FormDescription ParseFormDescription(std::string_view utf8, std::wstring_view origin)
{
    const Parser parser(origin);
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0) ==
            0 &&
        !utf8.empty())
        parser.Fail(1, L"the text is not valid UTF-8");
    const std::vector<Section> sections = parser.Sections(rtl::FromUtf8(utf8));
    if (sections.empty() || sections.front().header.size() != 3 || sections.front().header[0] != L"form")
        parser.Fail(sections.empty() ? 1 : sections.front().line, L"it must begin with [form Name Class]");

    const Section& formSection = sections.front();
    parser.ExpectKeys(formSection, formKeys);
    FormDescription form;
    form.name = formSection.header[1];
    form.className = formSection.header[2];
    form.caption = parser.Text(formSection, L"caption");
    form.left = parser.Integer(formSection, L"left");
    form.top = parser.Integer(formSection, L"top");
    form.clientWidth = parser.Integer(formSection, L"client-width");
    form.clientHeight = parser.Integer(formSection, L"client-height");
    form.colorIndex = parser.Named(formSection, L"color", systemColors);
    form.font.name = parser.Text(formSection, L"font-name");
    form.font.height = parser.Integer(formSection, L"font-height");
    form.font.colorIndex = parser.Named(formSection, L"font-color", systemColors);
    form.font.charset = parser.Named(formSection, L"font-charset", charsets);
    if (!parser.Name(formSection, L"font-style").empty())
        parser.Fail(formSection.values.find(L"font-style")->second.line, L"only the plain font style is known");
    form.textHeight = parser.Integer(formSection, L"text-height");
    if (form.clientWidth <= 0 || form.clientHeight <= 0)
        parser.Fail(formSection.line, L"the client area must have a size");

    std::set<std::wstring> names = {form.name};
    for (auto section = sections.begin() + 1; section != sections.end(); ++section)
    {
        if (section->header.size() != 2)
            parser.Fail(section->line, L"a control's section is [kind Name]");
        const std::wstring& kind = section->header[0];
        if (kind != L"edit" && kind != L"button")
            parser.Fail(section->line, L"unknown kind of control '" + kind + L"'");
        if (!names.insert(section->header[1]).second)
            parser.Fail(section->line, L"the name '" + section->header[1] + L"' is used twice");
        form.controls.push_back(
            ParseControl(parser, *section, kind == L"edit" ? ControlKind::Edit : ControlKind::Button));
    }

    std::stable_sort(form.controls.begin(), form.controls.end(),
                     [](const auto& a, const auto& b) { return a.tabOrder < b.tabOrder; });
    for (std::size_t i = 0; i < form.controls.size(); ++i)
        if (form.controls[i].tabOrder != static_cast<int>(i))
            parser.Fail(formSection.line, L"the tab orders must run 0, 1, 2... without gaps or repeats");
    return form;
}

FormDescription LoadFormDescription(const wchar_t* resourceName)
{
    const std::wstring origin = L"'" + std::wstring(resourceName) + L"'";
    const HRSRC resource = FindResourceW(nullptr, resourceName, RT_RCDATA);
    const HGLOBAL loaded = resource != nullptr ? LoadResource(nullptr, resource) : nullptr;
    const void* const data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr)
        throw rtl::Exception(L"The form description " + origin + L" is missing from the executable.");
    return ParseFormDescription(std::string_view(static_cast<const char*>(data), SizeofResource(nullptr, resource)),
                                origin);
}

} // namespace vcl
