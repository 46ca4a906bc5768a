// The form and its controls as the user sees them, at 96 dpi and scaled at other dpis.
#include "tests/window/Checks.h"
#include "tests/window/DpiSetting.h"
#include "tests/window/RemoteWindow.h"
#include "tests/window/Session.h"
#include "tests/window/Text.h"
#include "tests/window/WindowSearch.h"

#include "runtime/win32/HandleOwner.h"

#include <optional>
#include <vector>

#include <windows.h>

namespace korvane::tests::window
{

namespace
{

using runtime::ScreenDeviceContextOwner;

// What one control must look like right after start-up. CheckControl finds the control by id and
// compares the rest; only the rectangle depends on the dpi and goes through Scaled first.
struct ControlLayout
{
    const char* name;
    int id;
    const wchar_t* className;
    RECT at96; // left, top, right, bottom in client pixels at 96 dpi
    const wchar_t* text;
};

// From the window's contract: left, top, width, height.
constexpr RECT Place(int left, int top, int width, int height)
{
    return {left, top, left + width, top + height};
}

const ControlLayout controls[] = {
    {"Edit1", ui::Edit1Id, L"Edit", Place(8, 24, 345, 23), L"Edit1"},
    {"Edit2", ui::Edit2Id, L"Edit", Place(8, 53, 345, 23), L"Edit2"},
    {"Button1", ui::Button1Id, L"Button", Place(8, 82, 75, 25), L"Button1"},
};

// Each value scaled on its own, as the contract says: MulDiv rounds halves away from zero.
RECT Scaled(const RECT& at96, int dpi)
{
    // Left, top, width and height are scaled, and the right and bottom edges are sums of the
    // results. At 144 dpi Edit2's top 53 becomes 80 (79.5 rounded) and its height 23 becomes 35
    // (34.5 rounded), so its bottom is 115; scaling the bottom edge 76 directly would give 114.
    const int left = MulDiv(at96.left, dpi, 96);
    const int top = MulDiv(at96.top, dpi, 96);
    return {left, top, left + MulDiv(at96.right - at96.left, dpi, 96), top + MulDiv(at96.bottom - at96.top, dpi, 96)};
}

// True only when all of the bits are set, which matters for WS_OVERLAPPEDWINDOW because it
// combines several styles.
bool HasStyle(HWND window, LONG_PTR bits)
{
    return (GetWindowLongPtrW(window, GWL_STYLE) & bits) == bits;
}

std::string Hex(unsigned long long value)
{
    // The longest result is 0x with 16 digits and the terminating zero, 19 characters in all.
    char text[24];
    snprintf(text, sizeof text, "0x%llX", value);
    return text;
}

void CheckForm(Report& report, HWND form, int dpi)
{
    report.Equal("form's window class", L"TForm1", ClassOf(form));
    report.Equal("form's caption", L"Form1", TextOf(form));
    const auto style = static_cast<unsigned long long>(GetWindowLongPtrW(form, GWL_STYLE));
    report.Check("form has the WS_OVERLAPPEDWINDOW styles", HasStyle(form, WS_OVERLAPPEDWINDOW),
                 "style with " + Hex(WS_OVERLAPPEDWINDOW), Hex(style));
    const auto exStyle = static_cast<unsigned long long>(GetWindowLongPtrW(form, GWL_EXSTYLE));
    report.Check("form is no tool window (it is on the taskbar)", (exStyle & WS_EX_TOOLWINDOW) == 0,
                 "no WS_EX_TOOLWINDOW", Hex(exStyle));
    report.True("form has no owner", GetWindow(form, GW_OWNER) == nullptr);

    const SIZE client = ClientSize(form);
    // The client area is measured, not the outer window, so the size of borders and caption does
    // not matter. At 144 dpi 624x441 becomes 936x662, because 661.5 is rounded up.
    report.Check("form's client size", client.cx == MulDiv(624, dpi, 96) && client.cy == MulDiv(441, dpi, 96),
                 std::to_string(MulDiv(624, dpi, 96)) + "x" + std::to_string(MulDiv(441, dpi, 96)),
                 std::to_string(client.cx) + "x" + std::to_string(client.cy));
}

// The colour the form paints where no control is: read back from the screen.
void CheckBackground(Report& report, HWND form)
{
    RECT client{};
    GetClientRect(form, &client);
    // An eighth of the client area in from the right and bottom edges, which is clear of the
    // controls: at 96 dpi the point is (546, 386), while the controls reach only to 353 across and
    // 107 down.
    POINT point{client.right - client.right / 8, client.bottom - client.bottom / 8};
    ClientToScreen(form, &point);
    const ScreenDeviceContextOwner screen(GetDC(nullptr));
    // This reads what is on the screen, so another window covering that point would give its own
    // colour and fail the check.
    const COLORREF found = GetPixel(screen.Get(), point.x, point.y);
    const COLORREF expected = GetSysColor(COLOR_BTNFACE);
    report.Check("form's background is the button face colour (COLOR_BTNFACE)", found == expected, Hex(expected),
                 Hex(found));
}

// The controls' font cannot be read from another process (WM_GETFONT answers 0 across processes
// under Wine), but its measure can: the width of "Edit" in an edit must be that of "Edit" in the
// contract's font. Wine's system font and DEFAULT_GUI_FONT measure otherwise.
void CheckFont(Report& report, const char* name, HWND edit, int dpi)
{
    // The font is deleted last, after it has been selected out and the screen given back.
    const runtime::FontOwner font(CreateFontW(-MulDiv(12, dpi, 96), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                              DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                              DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI"));
    const ScreenDeviceContextOwner screen(GetDC(nullptr));
    const HGDIOBJ old = SelectObject(screen.Get(), font.Get());
    SIZE expected{};
    GetTextExtentPoint32W(screen.Get(), L"Edit", 4, &expected);
    SelectObject(screen.Get(), old);

    // EM_POSFROMCHAR gives the place of a character with x in the low word. The fifth character
    // starts where "Edit" ends, so the difference of the two x values is the width of "Edit". The
    // edit must therefore still hold its start-up text: index 4 is the digit of "Edit1" or
    // "Edit2".
    const auto first = static_cast<DWORD>(Send(edit, EM_POSFROMCHAR, 0));
    const auto fifth = static_cast<DWORD>(Send(edit, EM_POSFROMCHAR, 4));
    // The words are signed coordinates, so they are widened through short; a negative x would
    // otherwise turn into a large positive one.
    const int found = static_cast<short>(LOWORD(fifth)) - static_cast<short>(LOWORD(first));
    report.Equal(std::string("width of \"Edit\" in ") + name + " is that of Segoe UI at height " +
                     std::to_string(-MulDiv(12, dpi, 96)),
                 expected.cx, found);
}

void CheckControl(Report& report, HWND form, const ControlLayout& layout, int dpi)
{
    const std::string name = layout.name;
    const HWND control = ChildWithId(form, layout.id);
    // Everything below needs a real window, so a missing control is reported once and the rest is
    // skipped.
    if (!report.True(name + " exists with control id " + std::to_string(layout.id), control != nullptr))
        return;
    report.Check(name + "'s window class (any case)", SameTextIgnoringCase(ClassOf(control), layout.className),
                 ToUtf8(layout.className), ToUtf8(ClassOf(control)));
    report.Equal(name + "'s initial text", layout.text, TextOf(control));
    const RECT expected = Scaled(layout.at96, dpi);
    const RECT found = RectInParent(control);
    report.Check(name + "'s place in the client area", EqualRect(&expected, &found), Describe(expected),
                 Describe(found));
    report.True(name + " is visible, enabled and a tab stop",
                IsWindowVisible(control) && IsWindowEnabled(control) && HasStyle(control, WS_TABSTOP));

    const auto style = static_cast<unsigned long long>(GetWindowLongPtrW(control, GWL_STYLE));
    if (SameTextIgnoringCase(layout.className, L"Edit"))
    {
        report.Check(name + " is a single-line edit", (style & ES_MULTILINE) == 0, "no ES_MULTILINE", Hex(style));
        const auto limit = static_cast<unsigned long long>(Send(control, EM_GETLIMITTEXT));
        // An edit left at its default limit of about 32K characters fails here; 0x7FFFFFFE is what
        // a single-line edit reports once its limit has been lifted.
        report.Check(name + " has no length limit", limit >= 0x7FFFFFFE, ">= 0x7FFFFFFE", Hex(limit));
    }
    else
    {
        // The button type is a number in the low style bits, not a set of flags, so it is masked
        // out and compared whole. Both kinds are accepted because dialog-style keyboard handling
        // can turn a push button into the default one and back.
        const auto kind = style & BS_TYPEMASK;
        report.Check(name + " is a push button", kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON,
                     "BS_PUSHBUTTON or BS_DEFPUSHBUTTON", Hex(kind));
    }
}

// Turns a window handle into a word for the report. A window that is not one of the three controls
// is shown by its class, so a failed focus or order check tells what was found instead.
std::string NameOf(HWND control, const Session& session)
{
    if (control == session.Edit1())
        return "Edit1";
    if (control == session.Edit2())
        return "Edit2";
    if (control == session.Button1())
        return "Button1";
    return control == nullptr ? "nothing" : "another window (" + ToUtf8(ClassOf(control)) + ")";
}

void CheckOrder(Report& report, const Session& session)
{
    std::string zOrder;
    for (const HWND child : ChildrenOf(session.Form()))
        zOrder += (zOrder.empty() ? "" : ", ") + NameOf(child, session);
    report.Check("children in z-order", zOrder == "Edit1, Edit2, Button1", "Edit1, Edit2, Button1", zOrder);
    // EnumChildWindows also visits children of children, so three means that the form has no
    // further control and that none of the controls contains a window.
    report.Equal("windows below the form (EnumChildWindows)", 3,
                 static_cast<long long>(DescendantsOf(session.Form()).size()));

    // The expected tab order as a ring: one step on is the next item, two steps on is the previous
    // one. For Button1, at index 2, these are index 0 (Edit1) and index 1 (Edit2), so the wrap at
    // both ends is covered.
    const HWND cycle[] = {session.Edit1(), session.Edit2(), session.Button1()};
    for (std::size_t i = 0; i < 3; ++i)
    {
        const HWND from = cycle[i];
        const HWND next = cycle[(i + 1) % 3];
        const HWND previous = cycle[(i + 2) % 3];
        report.Check("tab item after " + NameOf(from, session), GetNextDlgTabItem(session.Form(), from, FALSE) == next,
                     NameOf(next, session), NameOf(GetNextDlgTabItem(session.Form(), from, FALSE), session));
        // TRUE asks for the previous item, which is where Shift+Tab would go.
        report.Check("tab item before " + NameOf(from, session),
                     GetNextDlgTabItem(session.Form(), from, TRUE) == previous, NameOf(previous, session),
                     NameOf(GetNextDlgTabItem(session.Form(), from, TRUE), session));
    }
}

// Tab typed into the window (posted as the keyboard queues it) moves the focus round the cycle.
void CheckTabKey(Report& report, Session& session)
{
    // The focus at start-up is only noted, not checked; the click after it gives the Tab presses a
    // known starting point.
    report.Note("focus at start-up is on " + NameOf(FocusOf(session.Form()), session));
    session.ClickInto(session.Edit1());
    report.Check("a click gives Edit1 the focus", FocusOf(session.Form()) == session.Edit1(), "Edit1",
                 NameOf(FocusOf(session.Form()), session));
    // Three Tabs from Edit1 go once round, the last one wrapping from Button1 back to Edit1.
    for (const HWND expected : {session.Edit2(), session.Button1(), session.Edit1()})
    {
        // Read anew each time, so after a failed step the next key goes to the window that really
        // has the focus, and the report names that window.
        const HWND from = FocusOf(session.Form());
        PostKey(from, VK_TAB);
        // The key is only posted; the program has to handle it before the focus is read.
        session.Flush();
        const HWND found = FocusOf(session.Form());
        report.Check("Tab in " + NameOf(from, session) + " moves the focus", found == expected,
                     NameOf(expected, session), NameOf(found, session));
    }
}

} // namespace

// Runs all layout checks on one started copy. The checks only read until CheckTabKey, which clicks
// and moves the focus, so it comes after the others; closing comes last because the rest need the
// window.
void CheckLayout(Report& report, const DriverPaths& paths, int dpi)
{
    RunCase(report, "layout at " + std::to_string(dpi) + " dpi", [&] {
        const CaseFolder folder(paths, L"layout-" + std::to_wstring(dpi));
        // Declared before the session: the program starts with the dpi set, and ends before it is put back.
        std::optional<DpiSetting> setting;
        // At 96 dpi the registry is left alone, as that is the value the prefix already has.
        if (dpi != 96)
            setting.emplace(dpi);
        Session session = StartInFolder(folder, L"sample");

        CheckForm(report, session.Form(), dpi);
        for (const ControlLayout& layout : controls)
            CheckControl(report, session.Form(), layout, dpi);
        CheckFont(report, "Edit1", session.Edit1(), dpi);
        CheckFont(report, "Edit2", session.Edit2(), dpi);
        CheckBackground(report, session.Form());
        CheckOrder(report, session);
        CheckTabKey(report, session);
        CheckExitCodeAfterClose(report, session);
    });
}

} // namespace korvane::tests::window
