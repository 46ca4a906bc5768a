#include "benchmarks/KorvaneBench/CheckerFloor.h"

#include "benchmarks/KorvaneBench/CheckerPlan.h"
#include "benchmarks/KorvaneBench/Floor.h"
#include "benchmarks/KorvaneBench/LibraryFolder.h"
#include "benchmarks/KorvaneBench/Measure.h"
#include "benchmarks/KorvaneBench/Options.h"

#include "inspect/DetachedStart.h"
#include "inspect/ProcessStart.h"
#include "runtime/win32/ModuleName.h"

#include <array>
#include <optional>

namespace korvane::benchmarks
{
namespace
{

// Generous: a child of the sample's 200 cycles takes well under a second; only a hang gets near it.
constexpr DWORD ChildTimeoutMilliseconds = 120000;

// One bare child, started and waited for as the checker does it (parent/ChildProcess.cpp), tried
// again as patiently when the system refuses the start for a moment. What the checker adds around
// each child for its checks (the file for the child's records, the polling of that file) is left out:
// this child has nothing to tell but its exit code.
DWORD RunChild(int cycles, const std::wstring& libraryFolder)
{
    const std::wstring exe = runtime::ExecutablePath();
    const std::wstring commandLine = L"\"" + exe + L"\" " + std::wstring(CycleChildSwitch) + L" " +
                                     std::to_wstring(cycles) + L" \"" + libraryFolder + L"\"";
    const runtime::KernelHandleOwner nul = inspect::InheritableNul();
    const runtime::KernelHandleOwner job = inspect::KillingJob();
    const std::array<HANDLE, 1> inherited{nul.Get()};
    DWORD error = ERROR_SUCCESS;
    const std::optional<runtime::KernelHandleOwner> child = inspect::Patiently(
        [&]() -> std::optional<runtime::KernelHandleOwner> {
            inspect::DetachedProcess started =
                inspect::StartDetachedInJob(exe, commandLine, inherited, nul.Get(), job.Get());
            error = started.error;
            if (!started.process && inspect::StartFailureMayPass(error))
                return std::nullopt;
            return std::move(started.process);
        },
        [](int) {});
    if (!child || !*child)
    {
        SetLastError(error);
        throw FailedCall(L"cannot start a bare child of the checker's floor");
    }
    if (WaitForSingleObject(child->Get(), ChildTimeoutMilliseconds) != WAIT_OBJECT_0)
        throw BenchError("a bare child of the checker's floor did not end in time");
    DWORD code = 0;
    GetExitCodeProcess(child->Get(), &code);
    return code;
}

} // namespace

int RunCheckerFloor(const std::vector<std::wstring>& arguments)
{
    if (arguments.size() != 1)
        throw BenchError("--checker-floor LIBRARY-FOLDER");
    for (const int cycles : CheckerChildCycles())
        if (const DWORD code = RunChild(cycles, arguments[0]); code != 0)
            throw BenchError("a bare child of the checker's floor failed (exit code " + std::to_string(code) + ")");
    return 0;
}

int RunCycleChild(const std::vector<std::wstring>& arguments)
{
    if (arguments.size() != 2)
        throw BenchError("--cycle-child CYCLES LIBRARY-FOLDER");
    const int cycles = ParseCount(arguments[0]);
    const LibraryFolder folder(arguments[1]);
    for (int cycle = 0; cycle < cycles; ++cycle)
        FloorCall(L"Edit1");
    return 0;
}

} // namespace korvane::benchmarks
