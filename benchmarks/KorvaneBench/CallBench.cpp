#include "benchmarks/KorvaneBench/CallBench.h"

#include "benchmarks/KorvaneBench/Floor.h"
#include "benchmarks/KorvaneBench/LibraryFolder.h"
#include "benchmarks/KorvaneBench/Measure.h"

#include "libcall/LibraryText.h"

#include <algorithm>
#include <cwchar>

namespace korvane::benchmarks
{
namespace
{

constexpr int WarmUpRuns = 2;
constexpr int MaxRuns = 2000;

// Times both sides as `repeats` says, alternating which goes first so that neither always inherits
// the other's warm caches and heap. Each side returns the seconds of its timed part.
template <typename Program, typename Floor>
CallTiming Compare(std::size_t bytes, Repeats repeats, Program program, Floor floor)
{
    std::vector<double> programTimes;
    std::vector<double> floorTimes;
    const double start = Now();
    for (int run = 0;; ++run)
    {
        const int measured = run - WarmUpRuns;
        if (measured >= repeats.least && (measured >= MaxRuns || Now() - start > repeats.seconds))
            break;
        double p = 0;
        double f = 0;
        if (run % 2 == 0)
            p = program(), f = floor();
        else
            f = floor(), p = program();
        if (measured >= 0)
        {
            programTimes.push_back(p);
            floorTimes.push_back(f);
        }
    }
    return CallTiming{bytes, Median(programTimes), Median(floorTimes), static_cast<int>(programTimes.size())};
}

// The program's side: the caller's fresh copy of the text goes into the call as Edit1's text does in a
// press, a temporary that the call takes over (no copy on the way in).
double TimeProgram(const std::wstring& text, const std::wstring& expected)
{
    std::wstring input = text;
    const double start = Now();
    const std::wstring answer = libcall::GetTextFromLibrary(std::move(input));
    const double seconds = Now() - start;
    if (answer != expected)
        throw BenchError("GetTextFromLibrary answered something else than expected");
    return seconds;
}

} // namespace

std::wstring MakeText(std::size_t bytes)
{
    std::wstring text(bytes / sizeof(wchar_t), L'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<wchar_t>(L'a' + i % 26);
    return text;
}

CallTiming TimeShortCall(const std::wstring& libraryFolder, Repeats repeats)
{
    const LibraryFolder folder(libraryFolder);
    const std::wstring text = L"Edit1";
    const auto floor = [&text] {
        const double start = Now();
        FloorCall(text.c_str());
        return Now() - start;
    };
    return Compare(
        text.size() * sizeof(wchar_t), repeats, [&text] { return TimeProgram(text, L"1tidE"); }, floor);
}

std::vector<CallTiming> TimeEchoCalls(const std::wstring& libraryFolder, const std::vector<std::size_t>& sizes,
                                      Repeats repeats)
{
    const LibraryFolder folder(libraryFolder);
    std::vector<CallTiming> timings;
    for (const std::size_t bytes : sizes)
    {
        const std::wstring text = MakeText(bytes);
        // The floor, too, gets its own copy of the text and releases it inside its clock, as the
        // program releases the Edit1 text it was handed when its call ends: the same work on the
        // input for both sides.
        const auto floor = [&text] {
            std::wstring input = text;
            const double start = Now();
            FloorAnswer answer;
            {
                const std::wstring owned = std::move(input);
                answer = FloorCallWithCopy(owned.c_str());
            }
            const double seconds = Now() - start;
            if (answer.length != text.size() || std::wmemcmp(answer.units.get(), text.data(), text.size()) != 0)
                throw BenchError("the floor's copy differs from the text");
            return seconds;
        };
        timings.push_back(Compare(
            bytes, repeats, [&text] { return TimeProgram(text, text); }, floor));
    }
    return timings;
}

} // namespace korvane::benchmarks
