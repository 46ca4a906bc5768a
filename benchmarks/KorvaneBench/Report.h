#pragma once
// The benchmark's tables, printed as Markdown so that a run's output can go into the documentation
// as it is.

#include "benchmarks/KorvaneBench/CallBench.h"
#include "benchmarks/KorvaneBench/CheckerBench.h"
#include "benchmarks/KorvaneBench/MemoryBench.h"
#include "benchmarks/KorvaneBench/PressBench.h"
#include "benchmarks/KorvaneBench/SoakBench.h"
#include "benchmarks/KorvaneBench/StartupBench.h"

#include <string>
#include <vector>

namespace korvane::benchmarks
{

void PrintShortCall(const CallTiming& timing);
void PrintEchoCalls(const std::vector<CallTiming>& timings);
void PrintMemory(const MemoryPeak& peak, std::size_t bytes);
void PrintStartup(const StartupTiming& timing);
void PrintSoak(const SoakResult& soak);
void PrintPresses(const std::vector<PressTiming>& timings);
void PrintChecker(const CheckerTiming& timing);

// One line per size: bytes, the program's and the floor's median milliseconds, and the size as a label;
// for gnuplot.
void WritePlotData(const std::wstring& file, const std::vector<CallTiming>& timings);

// "1 KiB", "64 MiB".
std::string SizeText(std::size_t bytes);

} // namespace korvane::benchmarks
