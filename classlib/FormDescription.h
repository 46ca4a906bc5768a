#pragma once
// A form description: a window and its controls as stored in the executable's resources, in a small
// text format of our own (UTF-8, one "key = value" per line, a [section] per object):
//
//   # lengths in pixels at 96 dots per inch
//   [form Form1 TForm1]
//   caption = "Form1"
//   client-width = 624
//   ...
//   [edit Edit1]
//   left = 8
//   ...
//   [button Button1]
//   on-click = Button1Click
//
// Every key listed below must be given exactly once; anything else is an error that names the line.

#include <string>
#include <string_view>
#include <vector>

namespace korvane::classlib
{

enum class ControlKind
{
    Edit,
    Button,
};

struct ControlDescription
{
    ControlKind kind{};
    std::wstring name;
    int left = 0, top = 0, width = 0, height = 0;
    int tabOrder = 0;
    std::wstring text;    // an edit's text or a button's caption
    std::wstring onClick; // name of the form's handler for a button's click; empty for none
};

struct FontDescription
{
    std::wstring name;
    int height = 0;     // negative: character height in pixels at 96 dots per inch
    int colorIndex = 0; // a system colour (COLOR_*)
    int charset = 0;    // a GDI character set
};

struct FormDescription
{
    std::wstring name;
    std::wstring className;
    std::wstring caption;
    int left = 0, top = 0;
    int clientWidth = 0, clientHeight = 0;
    int colorIndex = 0; // a system colour (COLOR_*)
    FontDescription font;
    int textHeight = 0;
    std::vector<ControlDescription> controls; // in tab order
};

// Parses a description; throws runtime::Error naming `origin` and the line of the first fault.
FormDescription ParseFormDescription(std::string_view utf8, std::wstring_view origin);

// Reads and parses the description stored as the RCDATA resource `resourceName` of the executable.
FormDescription LoadFormDescription(const wchar_t* resourceName);

} // namespace korvane::classlib
