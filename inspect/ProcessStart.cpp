#include "inspect/ProcessStart.h"

#include <optional>

namespace korvane::inspect
{

bool StartFailureMayPass(DWORD error) noexcept
{
    switch (error)
    {
    case ERROR_INTERNAL_ERROR: // what Wine says when its server is busy
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
    case ERROR_NOT_ENOUGH_QUOTA:
    case ERROR_COMMITMENT_LIMIT:
        return true;
    default:
        return false;
    }
}

BOOL StartProcessPatiently(const wchar_t* application, wchar_t* commandLine, BOOL inheritHandles, DWORD flags,
                           const wchar_t* directory, STARTUPINFOW* startup, PROCESS_INFORMATION* started) noexcept
{
    DWORD error = ERROR_SUCCESS;
    const std::optional<BOOL> outcome = Patiently(
        [&]() -> std::optional<BOOL> {
            if (CreateProcessW(application, commandLine, nullptr, nullptr, inheritHandles, flags, nullptr, directory,
                               startup, started))
                return TRUE;
            error = GetLastError();
            if (!StartFailureMayPass(error))
                return FALSE;
            return std::nullopt;
        },
        [](int) {});
    SetLastError(outcome.value_or(FALSE) ? ERROR_SUCCESS : error);
    return outcome.value_or(FALSE);
}

} // namespace korvane::inspect
