#include "tools/KorvaneCheck/checks/LoadChecks.h"

#include "libcall/LibraryContract.h"
#include "runtime/win32/SystemError.h"
#include "tools/KorvaneCheck/checks/ExportNames.h"
#include "tools/KorvaneCheck/shared/CheckReport.h"

namespace korvane::tools
{

void CheckLoaded(HMODULE library, unsigned long error, CheckReport& report)
{
    report.Check(CheckId::Loads, library != nullptr, library != nullptr ? L"it loaded" : LoadFailure(error));
}

std::wstring LoadFailure(unsigned long error)
{
    // The system's text always comes first; the codes below add a likely cause in brackets, and
    // any other code keeps the system's text alone.
    std::wstring text = runtime::SystemErrorText(error);
    if (error == ERROR_MOD_NOT_FOUND)
        text += L" (a library it imports is neither beside it nor in the system folder)";
    else if (error == ERROR_DLL_INIT_FAILED)
        text += L" (its DllMain returned FALSE)";
    else if (error == ERROR_BAD_EXE_FORMAT)
        text += L" (the loader does not take the file for a valid 64-bit image)";
    else if (error == ERROR_NOACCESS)
        text += L" (its DllMain faulted, or the loader met an address in the image that leads nowhere)";
    else if (error == ERROR_MR_MID_NOT_FOUND)
        text += L" (the loader refused the image and gave no reason: a header or directory of the file is corrupt)";
    // Joined on whether or not a cause was added, so it must stay outside the chain above.
    return text + L"; Korvane would show \"" + libcall::LibraryNotFoundText + L"\"";
}

void CheckLoadTime(unsigned long long milliseconds, CheckReport& report)
{
    const std::wstring took = std::to_wstring(milliseconds) + L" ms";
    if (milliseconds <= LoadTimeLimitMilliseconds)
        report.Check(CheckId::LoadTime, true, took);
    else
        report.Warn(CheckId::LoadTime, {},
                    took +
                        L": Korvane loads the library at every press, so every press waits as long (do in GetMyText, "
                        L"or not at all, what DllMain does now)");
}

void CheckExportFound(HMODULE library, libcall::TextFunction getMyText, CheckReport& report)
{
    report.Check(CheckId::ExportFound, getMyText != nullptr,
                 getMyText != nullptr ? L"it" : MissingExportFinding(library));
}

} // namespace korvane::tools
