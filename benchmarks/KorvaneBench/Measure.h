#pragma once
// Clock and statistics shared by the benchmarks.

#include "runtime/win32/SystemError.h"
#include "runtime/win32/TextEncoding.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <windows.h>

namespace korvane::benchmarks
{

// Seconds from an arbitrary start, from the performance counter.
inline double Now()
{
    static const double frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<double>(f.QuadPart);
    }();
    LARGE_INTEGER ticks;
    QueryPerformanceCounter(&ticks);
    return static_cast<double>(ticks.QuadPart) / frequency;
}

// The median: robust against the odd run that another process on the machine slowed down.
inline double Median(std::vector<double> values)
{
    if (values.empty())
        throw std::logic_error("median of nothing");
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// A benchmark that cannot measure what it should (a window that never shows, a wrong answer) stops
// the run with this: figures of something else would be worse than none.
class BenchError : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

// A Win32 call that a benchmark needs failed: `what`, then the system's text for GetLastError().
// `what` is put together from texts only, so that no other call can change the error first.
inline BenchError FailedCall(const std::wstring& what)
{
    return BenchError(runtime::ToUtf8(runtime::FailedCallText(what)));
}

} // namespace korvane::benchmarks
