#include "benchmarks/KorvaneBench/StartupBench.h"

#include "benchmarks/KorvaneBench/Measure.h"
#include "benchmarks/KorvaneBench/Processes.h"
#include "benchmarks/KorvaneBench/SameWindow.h"

#include "runtime/win32/TextEncoding.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace korvane::benchmarks
{
namespace
{

struct Program
{
    std::wstring exe;
    std::wstring folder; // the folder it starts in
    std::wstring caption;
};

// A program started and ready: its window is visible and the process waits for input with none
// pending (WaitForInputIdle after the window appeared, so that an idle moment before the window was
// made does not count). The window is closed, and the process waited for, when the owner goes.
class ReadyWindow
{
  public:
    explicit ReadyWindow(const Program& program)
    {
        const double start = Now();
        started_ = StartProcess(program.exe, L"", program.folder);
        try
        {
            window_ = WaitForVisibleWindow(started_, program.caption, 60);
            if (WaitForInputIdle(started_.process.Get(), 30000) != 0)
                throw BenchError("the process " + runtime::ToUtf8(program.exe) + " never waited for input");
        }
        catch (...)
        {
            // No process of a failed run is left behind in the prefix.
            TerminateProcess(started_.process.Get(), 255);
            WaitForSingleObject(started_.process.Get(), 5000);
            throw;
        }
        seconds_ = Now() - start;
    }
    ~ReadyWindow()
    {
        if (window_ == nullptr)
            return;
        try
        {
            CloseAndWait(started_, window_);
        }
        catch (const BenchError&)
        {
            // Ended by force already; the run is failing for another reason, which is the one to tell.
        }
    }
    ReadyWindow(const ReadyWindow&) = delete;
    ReadyWindow& operator=(const ReadyWindow&) = delete;

    HWND Window() const noexcept { return window_; }
    double Seconds() const noexcept { return seconds_; }

    // Closes the window and waits for the process to end; throws when it had to be ended by force.
    void Close() { CloseAndWait(started_, std::exchange(window_, nullptr)); }

  private:
    StartedProcess started_;
    HWND window_ = nullptr;
    double seconds_ = 0;
};

double TimeStart(const Program& program)
{
    ReadyWindow ready(program);
    ready.Close();
    return ready.Seconds();
}

} // namespace

StartupTiming TimeStartups(const std::wstring& binFolder, int runs)
{
    const std::array<Program, 3> programs{{
        {binFolder + L"Korvane.exe", binFolder, L"Form1"},
        {ExeFolder() + L"HandWrittenWindow.exe", ExeFolder(), L"Form1"},
        {ExeFolder() + L"EmptyWindow.exe", ExeFolder(), L"EmptyWindow"},
    }};
    enum Side
    {
        Korvane,
        HandWritten,
        Empty
    };

    // One start of each first: the first window of a session makes the system load what every later
    // one finds ready. Korvane's and the hand-written window are open side by side meanwhile, to check
    // that the floor still is Korvane's window.
    {
        ReadyWindow korvane(programs[Korvane]);
        ReadyWindow handWritten(programs[HandWritten]);
        if (const std::string differences = WindowDifferences(korvane.Window(), handWritten.Window());
            !differences.empty())
            throw BenchError("HandWrittenWindow.exe does not show Korvane's window:\n" + differences);
        handWritten.Close();
        korvane.Close();
    }
    TimeStart(programs[Empty]);

    // Every order of the three in turn, so that each goes first, and follows each other, as often.
    std::array<Side, 3> order{Korvane, HandWritten, Empty};
    std::array<std::vector<double>, 3> seconds;
    for (int run = 0; run < runs; ++run)
    {
        for (const Side side : order)
            seconds[side].push_back(TimeStart(programs[side]));
        std::next_permutation(order.begin(), order.end());
    }
    return StartupTiming{Median(seconds[Korvane]), Median(seconds[HandWritten]), Median(seconds[Empty]), runs};
}

} // namespace korvane::benchmarks
