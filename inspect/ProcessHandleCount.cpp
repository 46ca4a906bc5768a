#include "inspect/ProcessHandleCount.h"

#include "runtime/errors/Errors.h"
#include "runtime/win32/HandleOwner.h"
#include "runtime/win32/SystemError.h"

#include <cstdint>

namespace korvane::inspect
{
namespace
{

// Handle values are multiples of 4. A run this long of free values ends the count: a process would have
// to open over a thousand handles and close all but one above them to hide a handle beyond it. Each
// value asked about is a request to Wine's server (about 40 us): the run is most of a count's time.
constexpr std::uintptr_t HandleStep = 4;
constexpr std::uintptr_t FreeRunThatEnds = 1024;

// Counts the values for which `isOpen` holds, from the first up to a long run of free ones.
template <typename IsOpen> std::size_t CountOpenValues(IsOpen isOpen)
{
    std::size_t count = 0;
    std::uintptr_t freeRun = 0;
    for (std::uintptr_t value = HandleStep; freeRun < FreeRunThatEnds; value += HandleStep)
    {
        if (isOpen(reinterpret_cast<HANDLE>(value)))
        {
            ++count;
            freeRun = 0;
        }
        else
            ++freeRun;
    }
    return count;
}

std::size_t CountOwnHandles()
{
    DWORD reported = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &reported) && reported != 0)
        return reported;
    return CountOpenValues([](HANDLE value) {
        DWORD flags = 0;
        return GetHandleInformation(value, &flags) != FALSE;
    });
}

std::size_t CountOtherHandles(DWORD processId)
{
    const runtime::KernelHandleOwner process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_DUP_HANDLE, FALSE, processId));
    if (!process)
        throw runtime::Error(runtime::FailedCallText(L"The process " + std::to_wstring(processId) +
                                                     L" cannot be opened to count its handles"));
    DWORD reported = 0;
    if (GetProcessHandleCount(process.Get(), &reported) && reported != 0)
        return reported;
    // A copy of each of its handles: a free value is the only one that cannot be copied for that reason.
    return CountOpenValues([&process](HANDLE value) {
        HANDLE copy = nullptr;
        if (DuplicateHandle(process.Get(), value, GetCurrentProcess(), &copy, 0, FALSE, DUPLICATE_SAME_ACCESS))
        {
            CloseHandle(copy);
            return true;
        }
        return GetLastError() != ERROR_INVALID_HANDLE;
    });
}

} // namespace

std::size_t CountProcessHandles(DWORD processId)
{
    return processId == GetCurrentProcessId() ? CountOwnHandles() : CountOtherHandles(processId);
}

} // namespace korvane::inspect
