#include "benchmarks/KorvaneBench/StartupBench.h"

#include "benchmarks/KorvaneBench/Measure.h"
#include "benchmarks/KorvaneBench/Processes.h"

#include "runtime/TextEncoding.h"

#include <vector>

namespace korvane::benchmarks
{
namespace
{

// Ready: the window is visible and the process waits for input with none pending (WaitForInputIdle
// after the window appeared, so that an idle moment before the window was made does not count).
double TimeStart(const std::wstring& exe, const std::wstring& folder, const std::wstring& caption)
{
    const double start = Now();
    const StartedProcess started = StartProcess(exe, L"", folder);
    const HWND window = WaitForVisibleWindow(started, caption, 60);
    if (WaitForInputIdle(started.process.Get(), 30000) != 0)
        throw BenchError("the process " + runtime::ToUtf8(exe) + " never waited for input");
    const double seconds = Now() - start;
    CloseAndWait(started, window);
    return seconds;
}

} // namespace

StartupTiming TimeStartups(const std::wstring& binFolder, int runs)
{
    const std::wstring korvane = binFolder + L"Korvane.exe";
    const std::wstring empty = ExeFolder() + L"EmptyWindow.exe";
    std::vector<double> program;
    std::vector<double> floor;
    // One start of each first: the first window of a session makes the system load what every later
    // one finds ready.
    TimeStart(korvane, binFolder, L"Form1");
    TimeStart(empty, ExeFolder(), L"EmptyWindow");
    for (int run = 0; run < runs; ++run)
    {
        if (run % 2 == 0)
        {
            program.push_back(TimeStart(korvane, binFolder, L"Form1"));
            floor.push_back(TimeStart(empty, ExeFolder(), L"EmptyWindow"));
        }
        else
        {
            floor.push_back(TimeStart(empty, ExeFolder(), L"EmptyWindow"));
            program.push_back(TimeStart(korvane, binFolder, L"Form1"));
        }
    }
    return StartupTiming{Median(program), Median(floor), runs};
}

} // namespace korvane::benchmarks
