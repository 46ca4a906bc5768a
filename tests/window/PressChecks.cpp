// Presses of Button1 and what they leave in Edit2.
#include "tests/window/Checks.h"
#include "tests/window/RemoteWindow.h"
#include "tests/window/Session.h"
#include "tests/window/Text.h"
#include "tests/window/WindowSearch.h"

#include <optional>
#include <string>

#include <windows.h>

namespace korvane::tests::window
{

namespace
{

// The texts that a press must leave in Edit2 when the library or its function is missing. These
// strings have to stay above pressCases, which copies them while the file's globals are
// initialised in order.
const std::wstring libraryNotFound = L"B\u0142\u0105d: MyLib.dll nie znaleziono!";
const std::wstring exportNotFound = L"B\u0142\u0105d: Nie znaleziono funkcji GetMyText!";
const std::wstring polish = L"Za\u017c\u00f3\u0142\u0107 g\u0119\u015bl\u0105 ja\u017a\u0144";
// The sample reverses its input. Each Polish letter here is a single UTF-16 unit, so this is the
// text above read backwards unit by unit.
const std::wstring polishReversed = L"\u0144\u017aaj \u0105l\u015b\u0119g \u0107\u0142\u00f3\u017caZ";
// Far longer than an edit's default limit, so the text arrives whole only if neither edit cuts it.
const std::wstring longText(100000, L'q');

// One start of the program and one press. For the optional texts, none and empty differ: none
// leaves the edit as the program filled it, while an empty text clears it before the press.
struct PressCase
{
    const char* what;
    const wchar_t* library;            // installed as mySampleLibrary.dll; empty: none
    std::optional<std::wstring> edit1; // set before the press; none: the text at start-up
    std::optional<std::wstring> edit2; // set before the press, as if typed by the user
    std::wstring expected;             // Edit2 after the press
};

// A library that cannot be used is reported as text in Edit2, not in a message box. The cases with
// an empty result start with other text in Edit2, so a press that wrote nothing would be noticed.
const PressCase pressCases[] = {
    {"first press with the sample", L"sample", {}, {}, L"1tidE"},
    {"first press hands over \"Edit1\"", L"echo", {}, {}, L"Edit1"},
    {"no library", L"", {}, {}, libraryNotFound},
    {"a file that is no library", L"not_a_library", {}, {}, libraryNotFound},
    {"library without GetMyText", L"no_export", {}, {}, exportNotFound},
    {"sample with Polish letters", L"sample", polish, {}, polishReversed},
    {"sample with an empty text", L"sample", L"", {}, L""},
    {"100000 characters there and back", L"echo", longText, {}, longText},
    {"a press overwrites typed text", L"echo", L"abc", L"typed by hand", L"abc"},
    {"an empty answer overwrites typed text", L"empty_answer", L"abc", L"typed by hand", L""},
    {"a null answer shows as empty", L"null_answer", L"abc", L"typed by hand", L""},
};

void CheckPressCase(Report& report, const DriverPaths& paths, const PressCase& c, int number)
{
    // The number goes into the folder name, so each row of the table has a folder of its own.
    const CaseStart start{std::string("press: ") + c.what, L"press-" + std::to_wstring(number), c.library};
    RunStartedCase(report, paths, start, [&](Session& session, const CaseFolder&) {
        if (c.edit1)
            SetText(session.Edit1(), *c.edit1);
        if (c.edit2)
            SetText(session.Edit2(), *c.edit2);
        session.Press();
        report.Equal("Edit2 after the press", c.expected, TextOf(session.Edit2()));
        // A right text in Edit2 is not enough: a box that came up besides it fails the case as
        // well.
        CheckNoMessageBoxes(report, session);
    });
}

// The library is loaded for one press only: its file can be replaced between presses.
void CheckLibraryReplacedWhileRunning(Report& report, const DriverPaths& paths)
{
    // One running program, three presses and Edit1 left at "abc": the echo gives "abc", the sample
    // "cba", and with no library the not-found text appears. Each answer differs from the one
    // before, so a library kept from an earlier press would show.
    const CaseStart start{"press: library replaced between presses", L"press-replaced", L"echo"};
    RunStartedCase(report, paths, start, [&](Session& session, const CaseFolder& folder) {
        SetText(session.Edit1(), L"abc");
        session.Press();
        report.Equal("Edit2 after the echo's press", L"abc", TextOf(session.Edit2()));
        // Windows does not let the file of a loaded library be overwritten, so a successful
        // replacement shows that the program has let go of it.
        report.True("the library file can be replaced after the press (it is unloaded)",
                    folder.TryInstallLibrary(L"sample"));
        session.Press();
        report.Equal("Edit2 after the sample's press", L"cba", TextOf(session.Edit2()));
        // An empty name stands for no library, as in the table above.
        report.True("the library file can be removed after the press", folder.TryInstallLibrary(L""));
        session.Press();
        report.Equal("Edit2 after the library was removed", libraryNotFound, TextOf(session.Edit2()));
    });
}

// A library in the working directory only must not be loaded: it could be anybody's.
void CheckPlantedLibrary(Report& report, const DriverPaths& paths)
{
    // Needs two folders, one for the program and one for the library, so it starts its session
    // itself. If the echo were loaded after all, Edit2 would show "Edit1" instead of the not-found
    // text.
    RunCase(report, "press: library in the working directory only", [&] {
        const CaseFolder programFolder(paths, L"planted-program");
        const CaseFolder workingFolder(paths, L"planted-working-directory");
        const auto korvane = programFolder.InstallKorvane();
        workingFolder.InstallLibrary(L"echo");
        // The session is declared after both folders, so it is destroyed before them.
        Session session({korvane.wstring(), workingFolder.Path().wstring(), {}});
        session.Press();
        report.Equal("Edit2 after the press", libraryNotFound, TextOf(session.Edit2()));
        CheckExitCodeAfterClose(report, session);
    });
}

// Space on the focused button presses it, as a click does.
void CheckSpaceOnButton(Report& report, const DriverPaths& paths)
{
    const CaseStart start{"press: Space on the focused Button1", L"press-space", L"sample"};
    RunStartedCase(report, paths, start, [&](Session& session, const CaseFolder&) {
        SetText(session.Edit1(), L"space");
        // The focus reaches the button by keyboard: a click on Button1 would already press it and
        // spoil the check.
        session.ClickInto(session.Edit2());
        PostKey(session.Edit2(), VK_TAB);
        session.Flush();
        report.True("Tab from Edit2 focuses Button1", FocusOf(session.Form()) == session.Button1());
        PostKey(session.Button1(), VK_SPACE);
        // Space is posted, so the press happens later on the program's own thread; Edit2 is read
        // only after the flush.
        session.Flush();
        report.Equal("Edit2 after Space", L"ecaps", TextOf(session.Edit2()));
    });
}

// One key in one edit. The edit is given by id because its window handle exists only once the
// program runs.
struct KeyCase
{
    const char* what;
    int editId;
    UINT key;
};

const KeyCase keyCases[] = {
    {"Enter in Edit1", ui::Edit1Id, VK_RETURN},
    {"Escape in Edit1", ui::Edit1Id, VK_ESCAPE},
    {"Enter in Edit2", ui::Edit2Id, VK_RETURN},
    {"Escape in Edit2", ui::Edit2Id, VK_ESCAPE},
};

// Enter and Escape in an edit neither press the button nor close the window.
void CheckKeyCase(Report& report, const DriverPaths& paths, const KeyCase& c, int number)
{
    const CaseStart start{std::string("keys: ") + c.what, L"keys-" + std::to_wstring(number), L"echo"};
    RunStartedCase(report, paths, start, [&](Session& session, const CaseFolder&) {
        // The two texts differ on purpose: with the echo library, a press set off by the key would
        // change Edit2 from "before" to "typed".
        SetText(session.Edit1(), L"typed");
        SetText(session.Edit2(), L"before");
        const HWND edit = c.editId == ui::Edit1Id ? session.Edit1() : session.Edit2();
        session.ClickInto(edit);
        report.True("the edit has the focus", FocusOf(session.Form()) == edit);
        PostKey(edit, c.key);
        session.Flush();
        // Escape could close the window in dialog-style handling, so the window and the process
        // are both checked before the texts are read.
        report.True("the window is still there", IsWindow(session.Form()) && !session.Process().HasEnded());
        report.Equal("Edit1", L"typed", TextOf(session.Edit1()));
        report.Equal("Edit2", L"before", TextOf(session.Edit2()));
        CheckNoMessageBoxes(report, session);
        report.True("the edit keeps the focus", FocusOf(session.Form()) == edit);
    });
}

} // namespace

// Every case starts its own copy of the program, so none depends on what an earlier one left
// behind, and cases can be added or reordered freely.
void CheckPresses(Report& report, const DriverPaths& paths)
{
    CheckEachCase(pressCases, [&](const PressCase& c, int number) { CheckPressCase(report, paths, c, number); });
    CheckLibraryReplacedWhileRunning(report, paths);
    CheckPlantedLibrary(report, paths);
    CheckSpaceOnButton(report, paths);
    CheckEachCase(keyCases, [&](const KeyCase& c, int number) { CheckKeyCase(report, paths, c, number); });
}

} // namespace korvane::tests::window
