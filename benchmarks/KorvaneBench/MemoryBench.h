#pragma once
// Peak memory of one large call, each measured in a fresh process of this executable so that no
// earlier call's peak hides it.

#include <cstddef>
#include <string>
#include <vector>

namespace korvane::benchmarks
{

struct MemoryPeak
{
    double programWorkingSet = 0; // median peak growth, bytes
    double floorWorkingSet = 0;
    double programPrivate = -1; // the same for private bytes; -1 where the system keeps no peak of them
    double floorPrivate = -1;
    std::size_t leastHeld = 0; // the input, the library's answer block and the program's copy
    int runs = 0;
};

MemoryPeak MeasureMemory(const std::wstring& echoFolder, std::size_t bytes, int runs);

// The child's side: `arguments` are what MeasureMemory passes after "--memory-child". Returns the
// exit code.
int RunMemoryChild(const std::vector<std::wstring>& arguments);

} // namespace korvane::benchmarks
