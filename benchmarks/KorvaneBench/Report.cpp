#include "benchmarks/KorvaneBench/Report.h"

#include "benchmarks/KorvaneBench/Measure.h"

#include <cstdio>
#include <fstream>
#include <tuple>

namespace korvane::benchmarks
{
namespace
{

// A double, so that dividing a byte count by it keeps the fraction.
constexpr double MiB = 1024.0 * 1024.0;

// The goal itself still counts as met. Callers pass the unrounded ratio, so 1.0504 against 1.05 is
// printed as 1.050 and yet MISSED.
const char* Verdict(double ratio, double goal)
{
    return ratio <= goal ? "met" : "MISSED";
}

} // namespace

// Takes the largest unit that divides the size exactly, so nothing is rounded: 1048576 is "1 MiB",
// 1572864 is "1536 KiB" and 1000 is "1000 B".
std::string SizeText(std::size_t bytes)
{
    char text[32];
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0)
        std::snprintf(text, sizeof text, "%zu MiB", bytes >> 20);
    else if (bytes >= 1024 && bytes % 1024 == 0)
        std::snprintf(text, sizeof text, "%zu KiB", bytes >> 10);
    else
        std::snprintf(text, sizeof text, "%zu B", bytes);
    return text;
}

void PrintShortCall(const CallTiming& t)
{
    // Program time over floor time: 1 means no cost beyond the floor, and 1.05 means five percent
    // more.
    const double ratio = t.program / t.floor;
    std::printf("### 1. One call with a short text\n\n"
                "GetTextFromLibrary(\"Edit1\") with the sample library against LoadLibraryW + GetProcAddress + call "
                "+ release of the answer + FreeLibrary; median of %d calls each, alternating.\n\n",
                t.runs);
    std::printf("| call | program | floor | ratio | goal |\n|---|---:|---:|---:|---|\n");
    std::printf("| \"Edit1\" -> \"1tidE\" | %.1f us | %.1f us | %.3f | <= 1.05: %s |\n\n", t.program * 1e6,
                t.floor * 1e6, ratio, Verdict(ratio, 1.05));
}

void PrintEchoCalls(const std::vector<CallTiming>& timings)
{
    std::printf("### 2. Texts through the echo library\n\n"
                "GetTextFromLibrary against the floor: the same load, call, release and unload plus one memcpy of "
                "the answer into a new block; sizes in bytes of UTF-16; medians of as many calls each as the last "
                "column says, alternating.\n\n");
    std::printf("| text | program | floor | ratio | program's step per MiB | floor's step per MiB | floor's speed | "
                "goal | calls |\n|---|---:|---:|---:|---:|---:|---:|---|---:|\n");
    // Each row is also compared with the one before it, so the order of the sizes decides what the
    // step columns show.
    for (std::size_t i = 0; i < timings.size(); ++i)
    {
        const CallTiming& t = timings[i];
        const double ratio = t.program / t.floor;
        const double mib = static_cast<double>(t.bytes) / MiB;
        // What each added MiB cost since the size before, on each side: constant when the cost grows
        // linearly, and the two alike when the program's own work per MiB is the floor's.
        char programStep[32] = "";
        // Both steps stay empty, and so do their cells, in the first row and wherever the size did
        // not grow.
        char floorStep[32] = "";
        // Requiring a larger size keeps the unsigned subtraction below from wrapping and the
        // division from meeting a zero.
        if (i > 0 && t.bytes > timings[i - 1].bytes)
        {
            // If 1 MiB took 2 ms and 16 MiB took 17 ms, the step is 15 ms over 15 added MiB, or
            // 1.000 ms. The fixed cost of loading, being in both times, cancels out.
            const double addedMiB = static_cast<double>(t.bytes - timings[i - 1].bytes) / MiB;
            std::snprintf(programStep, sizeof programStep, "%.3f ms",
                          (t.program - timings[i - 1].program) * 1e3 / addedMiB);
            std::snprintf(floorStep, sizeof floorStep, "%.3f ms", (t.floor - timings[i - 1].floor) * 1e3 / addedMiB);
        }
        // The machine's speed, where the text and not the library's load decides the time.
        char speed[32] = "";
        // Taken from the floor's time: 64 MiB in 16 ms is 4000 MiB/s. Below 1 MiB the cell stays
        // empty.
        if (t.bytes >= (1u << 20))
            std::snprintf(speed, sizeof speed, "%.0f MiB/s", mib / t.floor);
        std::printf("| %s | %.3f ms | %.3f ms | %.3f | %s | %s | %s | <= 1.1: %s | %d |\n", SizeText(t.bytes).c_str(),
                    t.program * 1e3, t.floor * 1e3, ratio, programStep, floorStep, speed, Verdict(ratio, 1.1), t.runs);
    }
    std::printf("\n");
}

// Has no goal column: the ratio is shown without a verdict.
void PrintPresses(const std::vector<PressTiming>& timings)
{
    std::printf("### 6. A whole press with a large text\n\n"
                "Korvane.exe against its window written by hand, whose button makes the floor's library call "
                "(WM_GETTEXT of Edit1, load, call, one memcpy, release, unload, WM_SETTEXT of Edit2), both with the "
                "echo library; from BM_CLICK sent until it returned; medians of as many presses each as the last "
                "column says, alternating.\n\n");
    std::printf("| text | Korvane.exe | by hand | ratio | presses |\n|---|---:|---:|---:|---:|\n");
    for (const PressTiming& t : timings)
        std::printf("| %s | %.1f ms | %.1f ms | %.3f | %d |\n", SizeText(t.bytes).c_str(), t.program * 1e3,
                    t.floor * 1e3, t.program / t.floor, t.presses);
    std::printf("\n");
}

void PrintChecker(const CheckerTiming& t)
{
    const double ratio = t.checker / t.floor;
    std::printf("### 7. The checker on the sample library\n\n"
                "KorvaneCheck.exe mySampleLibrary.dll with its default options (%d child processes, %d loads of the "
                "library in all) against the floor: a bare parent started the same way, which starts the same %d "
                "children the checker's way, one after another, each loading, calling with \"Edit1\", releasing "
                "and unloading the sample as often as the checker's child in its place, with no checks; from the "
                "start until the process ended; median of %d runs each, alternating.\n\n",
                t.children, t.cycles, t.children, t.runs);
    std::printf("| run | checker | floor | ratio | goal |\n|---|---:|---:|---:|---|\n");
    std::printf("| mySampleLibrary.dll, default options | %.3f s | %.3f s | %.3f | <= 2: %s |\n\n", t.checker, t.floor,
                ratio, Verdict(ratio, 2));
}

void PrintMemory(const MemoryPeak& p, std::size_t bytes)
{
    // The common divisor of both measures. If the three blocks come to 192 MiB, a goal of 1.1
    // allows a peak of 211.2 MiB.
    const double least = static_cast<double>(p.leastHeld);
    std::printf("### 3. Peak memory of one %s call\n\n"
                "Growth of the peak over the figure just before the input was made, in a fresh process per "
                "measurement (median of %d each), against the least that must be held at once: the input, the "
                "library's answer block and the program's copy (%.2f MiB).\n\n",
                SizeText(bytes).c_str(), p.runs, least / MiB);
    std::printf("| measure | program | floor | program / least | floor / least | goal |\n"
                "|---|---:|---:|---:|---:|---|\n");
    std::printf("| peak working set | %.2f MiB | %.2f MiB | %.3f | %.3f | <= 1.1: %s |\n", p.programWorkingSet / MiB,
                p.floorWorkingSet / MiB, p.programWorkingSet / least, p.floorWorkingSet / least,
                Verdict(p.programWorkingSet / least, 1.1));
    // A negative figure marks a peak the system does not keep. Unless both sides have one, the row
    // says so and leaves its other cells empty, because a ratio made from -1 would pass as met.
    if (p.programPrivate >= 0 && p.floorPrivate >= 0)
        std::printf("| peak private bytes | %.2f MiB | %.2f MiB | %.3f | %.3f | <= 1.1: %s |\n", p.programPrivate / MiB,
                    p.floorPrivate / MiB, p.programPrivate / least, p.floorPrivate / least,
                    Verdict(p.programPrivate / least, 1.1));
    else
        std::printf("| peak private bytes | not kept by this system | | | | |\n");
    std::printf("\n");
}

void PrintStartup(const StartupTiming& t)
{
    // Only the comparison with the hand-written window is judged; the row for the empty window
    // gives its ratio without a goal.
    const double ratio = t.program / t.handWritten;
    std::printf("### 4. Start-up\n\n"
                "From CreateProcessW to the main window visible and the process waiting for input "
                "(WaitForInputIdle); median of %d starts each, the three programs in every order in turn.\n\n",
                t.runs);
    std::printf("| floor | Korvane.exe | floor | ratio | goal |\n|---|---:|---:|---:|---|\n");
    std::printf("| HandWrittenWindow.exe: Korvane's window by hand | %.1f ms | %.1f ms | %.3f | <= 1.05: %s |\n",
                t.program * 1e3, t.handWritten * 1e3, ratio, Verdict(ratio, 1.05));
    std::printf("| EmptyWindow.exe: no manifest, no controls | %.1f ms | %.1f ms | %.3f | none: shows what the "
                "window's common controls cost |\n\n",
                t.program * 1e3, t.empty * 1e3, t.program / t.empty);
}

void PrintSoak(const SoakResult& s)
{
    // Converted before subtracting: the counts are unsigned, and a process that shrank would
    // otherwise show an enormous growth.
    const double privateGrowth =
        static_cast<double>(s.afterLast.privateBytes) - static_cast<double>(s.afterEarly.privateBytes);
    // Signed for the same reason, so that fewer handles give a negative difference, which counts
    // as met.
    const long long handleGrowth =
        static_cast<long long>(s.afterLast.handles) - static_cast<long long>(s.afterEarly.handles);
    std::printf("### 5. Soak: %d presses of Button1\n\n"
                "The real Korvane.exe with the sample library, pressed with SendMessageW(BM_CLICK) from this "
                "process (%.3f ms a press on average); figures after press %d against after press %d.\n\n",
                s.presses, s.secondsPerPress * 1e3, s.early, s.presses);
    std::printf("| measure | after press %d | after press %d | difference | goal |\n|---|---:|---:|---:|---|\n",
                s.early, s.presses);
    // The limit is strict and tested in bytes: a growth of 65535 is met and 65536 is missed,
    // though both are printed as +64 KiB.
    std::printf("| private bytes | %zu KiB | %zu KiB | %+.0f KiB | < +64 KiB: %s |\n", s.afterEarly.privateBytes / 1024,
                s.afterLast.privateBytes / 1024, privateGrowth / 1024, privateGrowth < 64 * 1024 ? "met" : "MISSED");
    // No goal here, since the system may trim or refill a working set whatever the program does.
    std::printf("| working set | %zu KiB | %zu KiB | %+.0f KiB | |\n", s.afterEarly.workingSet / 1024,
                s.afterLast.workingSet / 1024,
                (static_cast<double>(s.afterLast.workingSet) - static_cast<double>(s.afterEarly.workingSet)) / 1024);
    // Handles get no allowance: a single one more than after the early presses is a miss.
    std::printf("| handles | %zu | %zu | %+lld | no more: %s |\n", s.afterEarly.handles, s.afterLast.handles,
                handleGrowth, handleGrowth <= 0 ? "met" : "MISSED");
    // Both object counts follow one rule, so they share the loop; the tuple carries the row's name
    // and its two figures.
    for (const auto& [name, early, last] :
         {std::tuple{"GDI objects", s.afterEarly.gdiObjects, s.afterLast.gdiObjects},
          std::tuple{"USER objects", s.afterEarly.userObjects, s.afterLast.userObjects}})
    {
        // Two zeros are read as a system that does not count these objects, since a process with a
        // window has USER objects. A zero on one side alone is still compared.
        if (early == 0 && last == 0)
            std::printf("| %s | not counted by this system | | | |\n", name);
        else
            std::printf("| %s | %lu | %lu | %+ld | no more: %s |\n", name, early, last,
                        static_cast<long>(last) - static_cast<long>(early), last <= early ? "met" : "MISSED");
    }
    std::printf("\nHandles are counted value by value where GetProcessHandleCount reports none (it reports %lu).\n\n",
                s.reportedHandleCount);
}

void WritePlotData(const std::wstring& file, const std::vector<CallTiming>& timings)
{
    std::ofstream data(file.c_str());
    // gnuplot skips lines that begin with #. The label is written in quotes because it contains a
    // space, and would otherwise be read as two columns.
    data << "# bytes program_ms floor_ms label\n";
    for (const CallTiming& t : timings)
        data << t.bytes << ' ' << t.program * 1e3 << ' ' << t.floor * 1e3 << " \"" << SizeText(t.bytes) << "\"\n";
    // A stream that failed to open stays failed and ignores what is written to it, so this one
    // test after the loop covers the opening too.
    if (!data)
        throw BenchError("cannot write the plot data");
}

} // namespace korvane::benchmarks
