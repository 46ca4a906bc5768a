#include "benchmarks/KorvaneBench/Options.h"

#include "benchmarks/KorvaneBench/Measure.h"
#include "benchmarks/KorvaneBench/Processes.h"

#include "runtime/win32/TextEncoding.h"

#include <algorithm>
#include <cwchar>
#include <iterator>

namespace korvane::benchmarks
{
namespace
{

constexpr char Usage[] =
    "usage: KorvaneBench [--sizes 1K,64K,1M,16M,64M] [--repeats 31] [--seconds 3] [--memory-size 64M]\n"
    "                    [--memory-runs 3] [--startups 31] [--presses 100000] [--bin FOLDER]\n"
    "                    [--press-sizes 1M,16M] [--press-repeats 5] [--checker-runs 3] [--plot-data FILE]\n"
    "                    [--only 1,2,3,4,5,6,7]";

} // namespace

int ParseCount(const std::wstring& text, long least)
{
    wchar_t* end = nullptr;
    const long value = std::wcstol(text.c_str(), &end, 10);
    if (text.empty() || *end != L'\0' || value < least || value > 100000000)
        throw BenchError(std::string("not a count: ") + runtime::ToUtf8(text) + "\n" + Usage);
    return static_cast<int>(value);
}

std::size_t ParseSize(const std::wstring& text)
{
    wchar_t* end = nullptr;
    const unsigned long long value = std::wcstoull(text.c_str(), &end, 10);
    std::size_t shift = 0;
    // "64K" gives 64 << 10 = 65536, while a lone "K" leaves the value 0 and is refused below. The
    // value is held to 2^30 before it is shifted, so the result is at most 2^50 and cannot
    // overflow.
    if (*end == L'K' || *end == L'k')
        shift = 10, ++end;
    else if (*end == L'M' || *end == L'm')
        shift = 20, ++end;
    // Even: a text is whole UTF-16 code units.
    if (text.empty() || *end != L'\0' || value == 0 || value > (1ull << 30) || ((value << shift) % 2) != 0)
        throw BenchError("not an even size in bytes (like 64K or 16M): " + runtime::ToUtf8(text));
    return static_cast<std::size_t>(value << shift);
}

namespace
{

// "1K,64K,1M": byte counts.
std::vector<std::size_t> ParseSizes(const std::wstring& list)
{
    std::vector<std::size_t> sizes;
    // For "1K,64K" the first cut is at 2; then find gives npos, which min turns into 6, and start
    // becomes 7 and ends the loop. Because of <=, an empty list or a closing comma still yields an
    // empty piece, which ParseSize refuses.
    for (std::size_t start = 0; start <= list.size();)
    {
        const std::size_t comma = std::min(list.find(L',', start), list.size());
        sizes.push_back(ParseSize(list.substr(start, comma - start)));
        start = comma + 1;
    }
    return sizes;
}

} // namespace

Options ParseOptions(const std::vector<std::wstring>& arguments)
{
    Options options;
    options.binFolder = ExeFolder() + L"..\\bin\\";
    for (std::size_t i = 0; i < arguments.size(); ++i)
    {
        const std::wstring& name = arguments[i];
        if (i + 1 >= arguments.size())
            throw BenchError("missing value after " + runtime::ToUtf8(name) + "\n" + Usage);
        const std::wstring& value = arguments[++i];
        if (name == L"--sizes")
            options.sizes = ParseSizes(value);
        else if (name == L"--press-sizes")
            options.pressSizes = ParseSizes(value);
        else if (name == L"--press-repeats")
            options.pressRepeats = ParseCount(value);
        else if (name == L"--repeats")
            options.calls.least = ParseCount(value);
        else if (name == L"--seconds")
            options.calls.seconds = ParseCount(value, 0);
        else if (name == L"--memory-size")
            options.memorySize = ParseSize(value);
        else if (name == L"--memory-runs")
            options.memoryRuns = ParseCount(value);
        else if (name == L"--startups")
            options.startups = ParseCount(value);
        else if (name == L"--checker-runs")
            options.checkerRuns = ParseCount(value);
        else if (name == L"--presses")
            options.presses = ParseCount(value);
        else if (name == L"--bin")
            options.binFolder = value.ends_with(L'\\') || value.ends_with(L'/') ? value : value + L"\\";
        else if (name == L"--only")
        {
            std::fill(std::begin(options.sections), std::end(options.sections), false);
            for (const wchar_t c : value)
                if (c >= L'1' && c <= L'7')
                    options.sections[c - L'0'] = true;
                else if (c != L',')
                    throw BenchError("--only takes benchmark numbers 1 to 7, like 1,2\n" + std::string(Usage));
        }
        else if (name == L"--plot-data")
            options.plotData = value;
        else
            throw BenchError("unknown option " + runtime::ToUtf8(name) + "\n" + Usage);
    }
    return options;
}

} // namespace korvane::benchmarks
