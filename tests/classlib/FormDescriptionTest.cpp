// The form description format, read from small descriptions written here: every value into its
// field, and one small broken description per kind of fault.
#include "classlib/FormDescription.h"
#include "runtime/errors/Errors.h"

#include <gtest/gtest.h>

#include <string>

#include <windows.h>

namespace korvane::tests
{
namespace
{

using classlib::ControlKind;

// Cuts each UTF-16 unit down to one char, so only ASCII survives intact. That is enough for traces
// and failure messages, and no comparison relies on it.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// Every value of a form and its controls, each different from the others and from any default, so
// that a value read into the wrong field shows. The real window's layout is measured by the window
// tests (window.layout96, window.layout144).
TEST(FormDescription, ReadsEveryValueIntoItsField)
{
    // The button is written before the edit although its tab order is higher, so this input also
    // shows whether the parser sorts the controls. The leading comment line must be skipped, and
    // the empty font-style stands for the plain style.
    const classlib::FormDescription form = classlib::ParseFormDescription(
        "# a comment\n"
        "[form Main TMain]\ncaption = \"Main\"\nleft = 5\ntop = 6\nclient-width = 200\nclient-height = 100\n"
        "color = window\nfont-name = \"Tahoma\"\nfont-height = -13\nfont-color = btntext\n"
        "font-charset = easteurope\nfont-style =\ntext-height = 16\n"
        "[button B]\nleft = 11\ntop = 12\nwidth = 13\nheight = 14\ntab-order = 1\ncaption = \"Go\"\n"
        "on-click = BClick\n"
        "[edit E]\nleft = 21\ntop = 22\nwidth = 23\nheight = 24\ntab-order = 0\ntext = \"e\"\n",
        L"test");
    EXPECT_EQ(form.name, L"Main");
    EXPECT_EQ(form.className, L"TMain");
    EXPECT_EQ(form.caption, L"Main");
    EXPECT_EQ(form.left, 5);
    EXPECT_EQ(form.top, 6);
    EXPECT_EQ(form.clientWidth, 200);
    EXPECT_EQ(form.clientHeight, 100);
    // Colour names are read as system colour indexes, not as RGB values.
    EXPECT_EQ(form.colorIndex, COLOR_WINDOW);
    EXPECT_EQ(form.font.name, L"Tahoma");
    EXPECT_EQ(form.font.height, -13);
    EXPECT_EQ(form.font.colorIndex, COLOR_BTNTEXT);
    EXPECT_EQ(form.font.charset, EASTEUROPE_CHARSET);
    EXPECT_EQ(form.textHeight, 16);

    struct Expected
    {
        ControlKind kind;
        const wchar_t* name;
        int left, top, width, height, tabOrder;
        const wchar_t* text;
        const wchar_t* onClick;
    };
    // The rows follow the tab order, not the order in the description: E has 0 and B has 1. The
    // edit has no on-click line, so its handler name must come out empty.
    const Expected controls[] = {
        {ControlKind::Edit, L"E", 21, 22, 23, 24, 0, L"e", L""},
        {ControlKind::Button, L"B", 11, 12, 13, 14, 1, L"Go", L"BClick"},
    };
    // The assertion ends the test on a wrong count; otherwise the loop could index past the end of
    // form.controls.
    ASSERT_EQ(form.controls.size(), std::size(controls));
    for (std::size_t i = 0; i < std::size(controls); ++i)
    {
        const auto& actual = form.controls[i];
        // Names the control in every failure of this round, since the expectations below look the
        // same for each one.
        SCOPED_TRACE(Narrow(controls[i].name));
        EXPECT_EQ(actual.kind, controls[i].kind);
        EXPECT_EQ(actual.name, controls[i].name);
        EXPECT_EQ(actual.left, controls[i].left);
        EXPECT_EQ(actual.top, controls[i].top);
        EXPECT_EQ(actual.width, controls[i].width);
        EXPECT_EQ(actual.height, controls[i].height);
        EXPECT_EQ(actual.tabOrder, controls[i].tabOrder);
        EXPECT_EQ(actual.text, controls[i].text);
        EXPECT_EQ(actual.onClick, controls[i].onClick);
    }
}

// A complete, valid form section that the tests extend with controls. The line numbers expected in
// the fault cases depend on its length, so adding or removing a line here shifts them.
const char* const header = "[form F TF]\ncaption = \"F\"\nleft = 0\ntop = 0\nclient-width = 10\nclient-height = 10\n"
                           "color = btnface\nfont-name = \"Segoe UI\"\nfont-height = -12\nfont-color = windowtext\n"
                           "font-charset = default\nfont-style =\ntext-height = 15\n"; // lines 1-13
// A valid edit of seven lines. Once the C++ escapes are resolved its last line reads text = "a
// \"b\"", so the parser has to undo the backslashes itself.
const char* const edit = "[edit E]\nleft = 1\ntop = 2\nwidth = 3\nheight = 4\ntab-order = 0\ntext = \"a \\\"b\\\"\"\n";

TEST(FormDescription, ReadsQuotedTextsAndTabOrder)
{
    const std::string text = std::string(header) +
                             "[button B]\nleft = 1\ntop = 2\nwidth = 3\nheight = 4\ntab-order = 1\n"
                             "caption = \"Zażółć\"\non-click = Go\n" +
                             edit;
    const classlib::FormDescription form = classlib::ParseFormDescription(text, L"test");
    ASSERT_EQ(form.controls.size(), 2u);
    EXPECT_EQ(form.controls[0].name, L"E"); // sorted by tab order
    EXPECT_EQ(form.controls[0].text, L"a \"b\"");
    // The description carries this word as UTF-8, ten bytes for six letters, and it must arrive as
    // six UTF-16 units.
    EXPECT_EQ(form.controls[1].text, L"Zażółć");
    EXPECT_EQ(form.controls[1].onClick, L"Go");
}

// One malformed description, with the label that traces it and the part of the message that must
// appear.
struct BadCase
{
    const char* what;
    std::string text;
    const wchar_t* expected; // part of the message
};

TEST(FormDescription, EveryFaultIsNamedWithItsLine)
{
    // A std::string copy, because two C string pointers cannot be joined with +.
    const std::string h = header;
    const BadCase cases[] = {
        {"empty", "", L"line 1: it must begin with [form Name Class]"},
        {"control before form", std::string(edit) + header, L"line 1: it must begin with [form Name Class]"},
        {"value before any section", "caption = \"F\"\n", L"line 1: a value before the first [section]"},
        {"unclosed header", "[form F TF\n", L"line 1: a section header must end with ']'"},
        {"no equals sign", h + "[edit E]\nleft 1\n", L"line 15: expected 'key = value'"},
        {"number expected", h + "[edit E]\nleft = wide\ntop = 2\nwidth = 3\nheight = 4\ntab-order = 0\ntext = \"\"\n",
         L"line 15: 'left' must be a whole number"},
        {"number with junk", h + "[edit E]\nleft = 1x\ntop = 2\nwidth = 3\nheight = 4\ntab-order = 0\ntext = \"\"\n",
         L"line 15: 'left' must be a whole number"},
        {"text expected", h + "[edit E]\nleft = 1\ntop = 2\nwidth = 3\nheight = 4\ntab-order = 0\ntext = plain\n",
         L"line 20: 'text' must be a text in double quotes"},
        {"unclosed quote", h + "[edit E]\ntext = \"open\n", L"line 15: a text without its closing quote"},
        {"key twice", h + "[edit E]\nleft = 1\nleft = 2\n", L"line 16: 'left' is given twice"},
        {"key missing", h + "[edit E]\nleft = 1\n", L"line 14: 'height' is missing"},
        {"unknown key", h + "[edit E]\ncolour = 1\n", L"line 15: unknown key 'colour'"},
        {"unknown kind", h + "[memo M]\n", L"line 14: unknown kind of control 'memo'"},
        {"name twice", h + edit + "[edit E]\n", L"line 21: the name 'E' is used twice"},
        {"unknown colour", "[form F TF]\ncolor = pink\n", L"line 1: '"},
        {"tab order gap", h + "[edit E]\nleft = 1\ntop = 2\nwidth = 3\nheight = 4\ntab-order = 1\ntext = \"\"\n",
         L"line 1: the tab orders must run 0, 1, 2"},
        {"negative size", h + "[edit E]\nleft = 1\ntop = 2\nwidth = -3\nheight = 4\ntab-order = 0\ntext = \"\"\n",
         L"line 14: a control cannot have a negative size"},
        {"font style", h.substr(0, h.find("font-style =")) + "font-style = bold\ntext-height = 15\n",
         L"line 12: only the plain font style is known"},
        {"not UTF-8", h + "[edit E]\ntext = \"\xC3\x28\"\n", L"line 1: the text is not valid UTF-8"},
    };
    for (const BadCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Only runtime::Error is caught here; an exception of another type leaves the loop and
        // fails the whole test.
        try
        {
            classlib::ParseFormDescription(c.text, L"'test'");
            // Reached only if the parser took the broken text. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << "accepted";
        }
        catch (const runtime::Error& e)
        {
            // The quotes around test come from the source name passed in above, which must appear
            // in the message unchanged.
            EXPECT_TRUE(e.Message().starts_with(L"The form description 'test' is malformed: ")) << Narrow(e.Message());
            // A search for a part is enough, so wording after the expected piece may change
            // without breaking the case, but the line number may not.
            EXPECT_NE(e.Message().find(c.expected), std::wstring::npos) << Narrow(e.Message());
        }
    }
}

} // namespace
} // namespace korvane::tests
