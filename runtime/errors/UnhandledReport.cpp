/*
 * Registers a terminate handler that shows the current exception's text in a message box and ends
 * the process.
 */
#include "runtime/errors/UnhandledReport.h"

#include "runtime/win32/ApplicationTitle.h"
#include "runtime/errors/ErrorMessage.h"

#include <cstdlib>
#include <exception>

#include <windows.h>

namespace korvane::runtime
{
namespace
{

[[noreturn]] void ReportAndExit()
{
    // Terminate can also run with no exception in flight; the pointer is then null and the general
    // sentence is shown.
    const std::exception_ptr current = std::current_exception();
    const std::wstring text =
        current ? MessageOf(current) : std::wstring(L"The program ended because of an internal error.");
    MessageBoxW(nullptr, text.c_str(), DefaultApplicationTitle().c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
    ExitProcess(1);
}

} // namespace

void InstallUnhandledExceptionReport()
{
    std::set_terminate(ReportAndExit);
}

} // namespace korvane::runtime
