#include "benchmarks/KorvaneBench/MemoryBench.h"

#include "benchmarks/KorvaneBench/CallBench.h"
#include "benchmarks/KorvaneBench/Floor.h"
#include "benchmarks/KorvaneBench/LibraryFolder.h"
#include "benchmarks/KorvaneBench/Measure.h"
#include "benchmarks/KorvaneBench/Options.h"
#include "benchmarks/KorvaneBench/Processes.h"

#include "inspect/ProcessMemory.h"
#include "libcall/LibraryText.h"

#include <fstream>

#include <korvane_plugin.h>

namespace korvane::benchmarks
{
namespace
{

struct ChildFigures
{
    double workingSet = 0;
    double privateBytes = -1;
};

// The call whose peak is measured: the program's, or the floor's copy of the answer.
void Call(bool program, std::wstring input)
{
    const std::size_t length = input.size();
    const std::size_t answerLength =
        program ? libcall::GetTextFromLibrary(std::move(input)).size() : FloorCallWithCopy(input.c_str()).length;
    if (answerLength != length)
        throw BenchError("the echo library's answer has the wrong length");
}

ChildFigures RunChild(const std::wstring& side, const std::wstring& echoFolder, std::size_t bytes)
{
    wchar_t folder[MAX_PATH];
    wchar_t file[MAX_PATH];
    if (GetTempPathW(MAX_PATH, folder) == 0 || GetTempFileNameW(folder, L"kvb", 0, file) == 0)
        throw BenchError("no temporary file for a child's figures");
    const std::wstring arguments =
        L"--memory-child " + side + L" " + std::to_wstring(bytes) + L" \"" + echoFolder + L"\" \"" + file + L"\"";
    const StartedProcess child = StartProcess(ExeFolder() + L"KorvaneBench.exe", arguments);
    const DWORD code = WaitForExit(child, 120000);
    std::ifstream results(file);
    ChildFigures figures;
    results >> figures.workingSet >> figures.privateBytes;
    results.close();
    DeleteFileW(file);
    if (code != 0 || !results)
        throw BenchError("a memory measuring process failed (exit code " + std::to_string(code) + ")");
    return figures;
}

} // namespace

MemoryPeak MeasureMemory(const std::wstring& echoFolder, std::size_t bytes, int runs)
{
    std::vector<double> programWorkingSet, floorWorkingSet, programPrivate, floorPrivate;
    for (int run = 0; run < runs; ++run)
    {
        const ChildFigures program = RunChild(L"program", echoFolder, bytes);
        const ChildFigures floor = RunChild(L"floor", echoFolder, bytes);
        programWorkingSet.push_back(program.workingSet);
        floorWorkingSet.push_back(floor.workingSet);
        programPrivate.push_back(program.privateBytes);
        floorPrivate.push_back(floor.privateBytes);
    }
    MemoryPeak peak;
    peak.programWorkingSet = Median(programWorkingSet);
    peak.floorWorkingSet = Median(floorWorkingSet);
    peak.programPrivate = Median(programPrivate);
    peak.floorPrivate = Median(floorPrivate);
    const std::size_t text = bytes + sizeof(wchar_t); // with its closing NUL
    peak.leastHeld = text + (KORVANE_ANSWER_HEADER_SIZE + text) + bytes;
    peak.runs = runs;
    return peak;
}

int RunMemoryChild(const std::vector<std::wstring>& arguments)
{
    if (arguments.size() != 4)
        throw BenchError("--memory-child program|floor BYTES ECHO-FOLDER RESULT-FILE");
    const bool program = arguments[0] == L"program";
    const std::size_t bytes = ParseSize(arguments[1]);
    const LibraryFolder folder(arguments[2]);

    // One small call first: the library's first load, the memory manager's heap and its table come
    // into being outside the measure, as they have by a program's second press.
    Call(program, L"warm up");
    const inspect::MemoryFigures before = inspect::ReadMemory(GetCurrentProcess());
    Call(program, MakeText(bytes));
    const inspect::MemoryFigures after = inspect::ReadMemory(GetCurrentProcess());

    // The peak working set is a true peak on Windows and under Wine (the kernel's high-water mark).
    // The peak of private bytes is one only where it stays above the current value once the large
    // blocks are gone.
    const double workingSet = static_cast<double>(after.peakWorkingSet) - static_cast<double>(before.workingSet);
    const bool privatePeakKept = after.peakPrivateBytes > after.privateBytes + bytes / 2;
    const double privateBytes =
        privatePeakKept ? static_cast<double>(after.peakPrivateBytes) - static_cast<double>(before.privateBytes) : -1;
    std::ofstream results(arguments[3].c_str());
    results << workingSet << ' ' << privateBytes << '\n';
    return results ? 0 : 1;
}

} // namespace korvane::benchmarks
