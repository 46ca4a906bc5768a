#include "tests/window/Checks.h"

#include "tests/window/Text.h"
#include "tests/window/WindowSearch.h"

#include <vector>

namespace korvane::tests::window
{

Session StartInFolder(const CaseFolder& folder, std::wstring_view library, std::optional<WORD> showCommand,
                      bool watchUnloadedCode)
{
    const auto korvane = folder.InstallKorvane();
    folder.InstallLibrary(library);
    return Session({korvane.wstring(), {}, showCommand, watchUnloadedCode});
}

void CheckExitCodeAfterClose(Report& report, Session& session)
{
    // An empty result is reported as STILL_ACTIVE, 259, so it cannot pass for exit code 0.
    report.Equal("exit code after WM_CLOSE", 0, static_cast<long long>(session.Close().value_or(STILL_ACTIVE)));
}

void CheckNoMessageBoxes(Report& report, const Session& session, std::string_view what)
{
    report.Equal(what, 0, static_cast<long long>(VisibleMessageBoxes(session.Process().Id()).size()));
}

HWND WaitForOneMessageBox(Report& report, const Session& session)
{
    std::vector<HWND> boxes;
    // Also stops when the process ends, since no box can come after that.
    WaitUntil([&] {
        boxes = VisibleMessageBoxes(session.Process().Id());
        return !boxes.empty() || session.Process().HasEnded();
    });
    if (!report.Equal("visible message boxes after the press", 1, static_cast<long long>(boxes.size())))
        throw DriverError("no single message box to go on with");
    return boxes.front();
}

void Dismiss(Report& report, HWND box)
{
    // Posted, so the driver does not block while the box handles the click.
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    report.True("the message box closes with OK", WaitUntil([&] { return !IsWindow(box); }));
}

} // namespace korvane::tests::window
