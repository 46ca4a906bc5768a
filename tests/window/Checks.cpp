#include "tests/window/Checks.h"

#include "tests/window/WindowSearch.h"

namespace korvane::tests::window
{

Session StartInFolder(const CaseFolder& folder, std::wstring_view library, std::optional<WORD> showCommand)
{
    const auto korvane = folder.InstallKorvane();
    folder.InstallLibrary(library);
    return Session({korvane.wstring(), {}, showCommand});
}

void CheckExitCodeAfterClose(Report& report, Session& session)
{
    report.Equal("exit code after WM_CLOSE", 0, static_cast<long long>(session.Close().value_or(STILL_ACTIVE)));
}

void CheckNoMessageBoxes(Report& report, const Session& session, std::string_view what)
{
    report.Equal(what, 0, static_cast<long long>(VisibleMessageBoxes(session.Process().Id()).size()));
}

} // namespace korvane::tests::window
