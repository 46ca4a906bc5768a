// KorvaneBench: Korvane's speed, memory and stability, each against a floor measured in the same run.
// Prints Markdown tables; see docs/performance.md for what each floor is and why.

#include "benchmarks/KorvaneBench/CallBench.h"
#include "benchmarks/KorvaneBench/CheckerBench.h"
#include "benchmarks/KorvaneBench/CheckerFloor.h"
#include "benchmarks/KorvaneBench/MemoryBench.h"
#include "benchmarks/KorvaneBench/Options.h"
#include "benchmarks/KorvaneBench/PressBench.h"
#include "benchmarks/KorvaneBench/Processes.h"
#include "benchmarks/KorvaneBench/Report.h"
#include "benchmarks/KorvaneBench/SoakBench.h"
#include "benchmarks/KorvaneBench/StartupBench.h"
#include "runtime/errors/Errors.h"
#include "runtime/win32/TextEncoding.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

int wmain(int argc, wchar_t** argv)
{
    using namespace korvane::benchmarks;
    try
    {
        std::vector<std::wstring> arguments(argv + 1, argv + argc);
        if (!arguments.empty() && arguments.front() == L"--memory-child")
            return RunMemoryChild(std::vector<std::wstring>(arguments.begin() + 1, arguments.end()));
        if (!arguments.empty() && arguments.front() == CheckerFloorSwitch)
            return RunCheckerFloor(std::vector<std::wstring>(arguments.begin() + 1, arguments.end()));
        if (!arguments.empty() && arguments.front() == CycleChildSwitch)
            return RunCycleChild(std::vector<std::wstring>(arguments.begin() + 1, arguments.end()));

        const Options options = ParseOptions(arguments);
        const std::wstring echoFolder = ExeFolder() + L"echo";
        std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);

        if (options.sections[1])
            PrintShortCall(TimeShortCall(options.binFolder, options.calls));
        if (options.sections[2])
        {
            const std::vector<CallTiming> echo = TimeEchoCalls(echoFolder, options.sizes, options.calls);
            PrintEchoCalls(echo);
            if (!options.plotData.empty())
                WritePlotData(options.plotData, echo);
        }
        std::fflush(stdout);
        if (options.sections[3])
            PrintMemory(MeasureMemory(echoFolder, options.memorySize, options.memoryRuns), options.memorySize);
        std::fflush(stdout);
        if (options.sections[4])
            PrintStartup(TimeStartups(options.binFolder, options.startups));
        std::fflush(stdout);
        if (options.sections[5])
            PrintSoak(Soak(options.binFolder, options.presses));
        std::fflush(stdout);
        if (options.sections[6])
            PrintPresses(TimePresses(options.binFolder, options.pressSizes, options.pressRepeats));
        std::fflush(stdout);
        if (options.sections[7])
            PrintChecker(TimeChecker(options.binFolder, options.checkerRuns));
        std::fflush(stdout);
        return 0;
    }
    catch (const std::exception& e)
    {
        std::fflush(stdout);
        std::fprintf(stderr, "KorvaneBench: %s\n", e.what());
        return 1;
    }
    // The measuring library's failures (a process that cannot be read) are the run time's errors.
    catch (const korvane::runtime::Error& e)
    {
        std::fflush(stdout);
        std::fprintf(stderr, "KorvaneBench: %s\n", korvane::runtime::ToUtf8(e.Message()).c_str());
        return 1;
    }
}
