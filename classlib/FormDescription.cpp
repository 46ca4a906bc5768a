/*
 * Turns the text of a form description into a FormDescription and refuses anything that breaks the
 * format. The text comes from a resource or straight from the caller, is checked as UTF-8, split
 * into sections by SectionedTextReader, and read with the form's section first and one section per
 * control after it. Each section's keys are checked before its values are read, and later steps
 * rely on that. The controls are finally put in tab order, so their order in the text does not
 * matter.
 */
#include "classlib/FormDescription.h"

#include "classlib/SectionedText.h"

#include "runtime/errors/Errors.h"
#include "runtime/win32/TextEncoding.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include <windows.h>

namespace korvane::classlib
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

// Reads whole-number keys into the fields they name, in the order given (the first fault is reported).
template <typename Description>
void ReadIntegers(const SectionedTextReader& parser, const Section& section, Description& description,
                  std::initializer_list<std::pair<const wchar_t*, int Description::*>> keys)
{
    // Each pair joins a key to a pointer to a member, so the same loop fills both form and control
    // descriptions.
    for (const auto& [key, field] : keys)
        description.*field = parser.Integer(section, key);
}

// Reads one control's section. The caller has already checked that the header has two parts, which
// makes header[1] valid here, and that the kind is known.
ControlDescription ParseControl(const SectionedTextReader& parser, const Section& section, ControlKind kind)
{
    parser.ExpectKeys(section, kind == ControlKind::Edit ? editKeys : buttonKeys);
    ControlDescription control;
    control.kind = kind;
    control.name = section.header[1];
    ReadIntegers(parser, section, control,
                 {{L"left", &ControlDescription::left},
                  {L"top", &ControlDescription::top},
                  {L"width", &ControlDescription::width},
                  {L"height", &ControlDescription::height},
                  {L"tab-order", &ControlDescription::tabOrder}});
    if (kind == ControlKind::Edit)
        control.text = parser.Text(section, L"text");
    else
    {
        control.text = parser.Text(section, L"caption");
        control.onClick = parser.Name(section, L"on-click");
    }
    // Zero is accepted here, unlike for the form's client area, which must be larger than zero.
    if (control.width < 0 || control.height < 0)
        parser.Fail(section.line, L"a control cannot have a negative size");
    return control;
}

} // namespace

FormDescription ParseFormDescription(std::string_view utf8, std::wstring_view origin)
{
    const SectionedTextReader parser(L"The form description " + std::wstring(origin));
    // Called without an output buffer, only to validate: MB_ERR_INVALID_CHARS makes it return 0 on
    // a malformed sequence. It also returns 0 for empty input, so that case is let through and
    // reported below as a missing [form] section.
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0) ==
            0 &&
        !utf8.empty())
        parser.Fail(1, L"the text is not valid UTF-8");
    const std::vector<Section> sections = parser.Sections(runtime::FromUtf8(utf8));
    if (sections.empty() || sections.front().header.size() != 3 || sections.front().header[0] != L"form")
        parser.Fail(sections.empty() ? 1 : sections.front().line, L"it must begin with [form Name Class]");

    const Section& formSection = sections.front();
    parser.ExpectKeys(formSection, formKeys);
    FormDescription form;
    form.name = formSection.header[1];
    form.className = formSection.header[2];
    form.caption = parser.Text(formSection, L"caption");
    ReadIntegers(parser, formSection, form,
                 {{L"left", &FormDescription::left},
                  {L"top", &FormDescription::top},
                  {L"client-width", &FormDescription::clientWidth},
                  {L"client-height", &FormDescription::clientHeight}});
    form.colorIndex = parser.Named(formSection, L"color", systemColors);
    form.font.name = parser.Text(formSection, L"font-name");
    form.font.height = parser.Integer(formSection, L"font-height");
    form.font.colorIndex = parser.Named(formSection, L"font-color", systemColors);
    form.font.charset = parser.Named(formSection, L"font-charset", charsets);
    // An empty value stands for the plain style. The result of find can be used without a test
    // because ExpectKeys has already required the key.
    if (!parser.Name(formSection, L"font-style").empty())
        parser.Fail(formSection.values.find(L"font-style")->second.line, L"only the plain font style is known");
    form.textHeight = parser.Integer(formSection, L"text-height");
    if (form.clientWidth <= 0 || form.clientHeight <= 0)
        parser.Fail(formSection.line, L"the client area must have a size");

    // Starts with the form's own name, so a control called Form1 inside the form Form1 is refused
    // as a repeat.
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

    // Once sorted, each control's tab order must equal its index, which finds gaps and repeats in
    // one pass: 1, 0, 2 sorts to 0, 1, 2 and passes, 0, 2 fails at index 1, and so does 0, 0, 1.
    // The fault concerns the controls together, so it names the line of the form's section.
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
    // A failure at any of the three steps carries a null on to the single test below.
    const HRSRC resource = FindResourceW(nullptr, resourceName, RT_RCDATA);
    const HGLOBAL loaded = resource != nullptr ? LoadResource(nullptr, resource) : nullptr;
    const void* const data = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (data == nullptr)
        throw runtime::Error(L"The form description " + origin + L" is missing from the executable.");
    // The length comes from SizeofResource because resource data has no terminating zero. The view
    // points into the loaded module, so there is nothing to copy or free.
    return ParseFormDescription(std::string_view(static_cast<const char*>(data), SizeofResource(nullptr, resource)),
                                origin);
}

} // namespace korvane::classlib
