#include "benchmarks/KorvaneBench/CheckerBench.h"

#include "benchmarks/KorvaneBench/CheckerFloor.h"
#include "benchmarks/KorvaneBench/CheckerPlan.h"
#include "benchmarks/KorvaneBench/Measure.h"
#include "benchmarks/KorvaneBench/Processes.h"

#include "inspect/DetachedStart.h"
#include "runtime/win32/TextEncoding.h"

#include <numeric>
#include <vector>

namespace korvane::benchmarks
{
namespace
{

// A whole check of the sample takes a few seconds; only a hang gets near this.
constexpr DWORD RunTimeoutMilliseconds = 10 * 60 * 1000;

struct RunEnd
{
    double seconds = 0;
    DWORD exitCode = 0;
    std::string output;
};

// A temporary file for what a run prints, removed when its last handle closes: the checker's report
// must not go into the benchmark's tables.
runtime::KernelHandleOwner OutputFile()
{
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"kvb", 0, name) == 0)
        throw BenchError("no temporary file for a run's output");
    SECURITY_ATTRIBUTES inherit{};
    inherit.nLength = sizeof inherit;
    inherit.bInheritHandle = TRUE;
    runtime::KernelHandleOwner file(
        CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    if (!file)
        throw FailedCall(L"no temporary file for a run's output");
    return file;
}

std::string ReadFromStart(HANDLE file)
{
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    std::string content(static_cast<std::size_t>(size.QuadPart), '\0');
    SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_BEGIN);
    DWORD read = 0;
    if (!content.empty() && !ReadFile(file, content.data(), static_cast<DWORD>(content.size()), &read, nullptr))
        read = 0;
    content.resize(read);
    return content;
}

// Both sides are started here the same way, as a person starts the checker from a console whose
// output goes to a file, and timed from just before the start until their process has ended.
RunEnd RunTimed(const std::wstring& exe, const std::wstring& arguments)
{
    const runtime::KernelHandleOwner output = OutputFile();
    const runtime::KernelHandleOwner input = inspect::InheritableNul();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input.Get();
    startup.hStdOutput = output.Get();
    startup.hStdError = output.Get();
    const double start = Now();
    const StartedProcess started = StartProcess(exe, arguments, startup, true);
    RunEnd end;
    end.exitCode = WaitForExit(started, RunTimeoutMilliseconds);
    end.seconds = Now() - start;
    end.output = ReadFromStart(output.Get());
    return end;
}

// Quoted on a command line, where a backslash before the closing quote would escape it.
std::wstring QuotedFolder(std::wstring folder)
{
    while (folder.ends_with(L'\\') || folder.ends_with(L'/'))
        folder.pop_back();
    return L"\"" + folder + L"\"";
}

} // namespace

CheckerTiming TimeChecker(const std::wstring& binFolder, int runs)
{
    const std::wstring checker = binFolder + L"KorvaneCheck.exe";
    if (GetFileAttributesW(checker.c_str()) == INVALID_FILE_ATTRIBUTES)
        throw BenchError("no KorvaneCheck.exe in " + runtime::ToUtf8(binFolder) + " (--bin names the folder)");
    const std::wstring checkerArguments = L"\"" + binFolder + L"mySampleLibrary.dll\"";
    const std::wstring floorArguments = std::wstring(CheckerFloorSwitch) + L" " + QuotedFolder(binFolder);

    const auto timeChecker = [&] {
        const RunEnd end = RunTimed(checker, checkerArguments);
        if (end.exitCode != 0)
            throw BenchError("KorvaneCheck.exe did not pass the sample library (exit code " +
                             std::to_string(end.exitCode) + "):\n" + end.output);
        return end.seconds;
    };
    const auto timeFloor = [&] {
        const RunEnd end = RunTimed(ExeFolder() + L"KorvaneBench.exe", floorArguments);
        if (end.exitCode != 0)
            throw BenchError("the checker's floor failed (exit code " + std::to_string(end.exitCode) + "):\n" +
                             end.output);
        return end.seconds;
    };

    // One run of each first, untimed: the first start of each executable in a session maps and reads
    // what every later one finds ready.
    timeChecker();
    timeFloor();
    std::vector<double> checkerTimes;
    std::vector<double> floorTimes;
    for (int run = 0; run < runs; ++run)
    {
        if (run % 2 == 0)
        {
            checkerTimes.push_back(timeChecker());
            floorTimes.push_back(timeFloor());
        }
        else
        {
            floorTimes.push_back(timeFloor());
            checkerTimes.push_back(timeChecker());
        }
    }
    const std::vector<int> plan = CheckerChildCycles();
    return CheckerTiming{Median(checkerTimes), Median(floorTimes), static_cast<int>(plan.size()),
                         std::accumulate(plan.begin(), plan.end(), 0), runs};
}

} // namespace korvane::benchmarks
