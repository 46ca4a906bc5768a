// LoadCycles <warm-up rounds> <rounds> <most heap bytes per round>
// Presses Korvane's button, in effect, many times over: each round is the program's own call
// (GetTextFromLibrary: load "mySampleLibrary.dll" beside this executable, call GetMyText, copy and
// release the answer, unload). It reads what the process holds after the warm-up rounds (the first
// loads set up the loader's and the system's own caches) and again after the measured rounds, and
// fails when the library left something behind: a module, a handle, a block of Korvane's memory
// manager, or more heap than the limit per round on average.
// Exit code: 0 nothing left behind, 1 something was, 2 wrong arguments or the call failed.

#include "libcall/LibraryContract.h"
#include "libcall/LibraryText.h"
#include "runtime/errors/Errors.h"
#include "tests/samples/ProcessFigures.h"

#include <cstdio>
#include <cwchar>
#include <string>

namespace korvane::tests::samples
{
namespace
{

constexpr int NothingLeft = 0;
constexpr int SomethingLeft = 1;
constexpr int CannotRun = 2;

std::wstring PressOnce()
{
    return libcall::GetTextFromLibrary(L"Edit1 Za\u017C\u00F3\u0142\u0107 \U0001F600");
}

bool Press(std::size_t rounds, std::wstring& answer)
{
    for (std::size_t i = 0; i < rounds; ++i)
    {
        answer = PressOnce();
        if (answer == libcall::LibraryNotFoundText || answer == libcall::ExportNotFoundText)
            return false;
    }
    return true;
}

// One line per figure; true when it grew by at most `limit` over `rounds` rounds.
bool Compare(const char* name, std::size_t before, std::size_t after, std::size_t rounds, double limitPerRound)
{
    const long long growth = static_cast<long long>(after) - static_cast<long long>(before);
    const double perRound = static_cast<double>(growth) / static_cast<double>(rounds);
    const bool holds = perRound <= limitPerRound;
    std::printf("%s %-28s before %12zu  after %12zu  growth %+9lld  per round %+10.2f  (at most %.2f)\n",
                holds ? "ok  " : "FAIL", name, before, after, growth, perRound, limitPerRound);
    return holds;
}

int Run(std::size_t warmUp, std::size_t rounds, double heapBytesPerRound)
{
    std::wstring answer;
    if (!Press(warmUp, answer))
    {
        std::printf("the call failed: %ls\n", answer.c_str());
        return CannotRun;
    }
    const ProcessFigures before = ReadProcessFigures();
    Press(rounds, answer);
    const ProcessFigures after = ReadProcessFigures();

    std::printf("%zu rounds of load, call, release, unload after %zu to warm up; the last answer has %zu code units\n",
                rounds, warmUp, answer.size());
    bool holds = true;
    holds &= Compare("modules loaded", before.modules, after.modules, rounds, 0);
    holds &= Compare("handles", before.handles, after.handles, rounds, 0);
    holds &= Compare("live answer blocks", before.liveAnswerBlocks, after.liveAnswerBlocks, rounds, 0);
    holds &= Compare("heap bytes in use", before.heapBytes, after.heapBytes, rounds, heapBytesPerRound);
    holds &= Compare("heap blocks in use", before.heapBlocks, after.heapBlocks, rounds, 1);
    // The heap's own pages and the images' pages come and go in whole pages: shown, and held to the
    // same average, but a page more or less does not fail the run.
    holds &= Compare("committed private bytes", before.privateBytes, after.privateBytes, rounds,
                     heapBytesPerRound + 2.0 * 65536 / static_cast<double>(rounds));
    holds &= Compare("committed image bytes", before.imageBytes, after.imageBytes, rounds, 0);
    return holds ? NothingLeft : SomethingLeft;
}

} // namespace
} // namespace korvane::tests::samples

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
    {
        std::printf("usage: LoadCycles <warm-up rounds> <rounds> <most heap bytes per round>\n");
        return korvane::tests::samples::CannotRun;
    }
    const auto warmUp = static_cast<std::size_t>(std::wcstoull(argv[1], nullptr, 10));
    const auto rounds = static_cast<std::size_t>(std::wcstoull(argv[2], nullptr, 10));
    const double limit = std::wcstod(argv[3], nullptr);
    if (rounds == 0)
        return korvane::tests::samples::CannotRun;
    try
    {
        return korvane::tests::samples::Run(warmUp, rounds, limit);
    }
    catch (const korvane::runtime::Error& error)
    {
        std::printf("the call failed: %ls\n", error.Message().c_str());
        return korvane::tests::samples::CannotRun;
    }
}
