#pragma once
// The child processes that KorvaneCheck.exe starts for one library that keeps the contract, checked
// with the checker's default options, and how often each loads the library: what the checker's floor
// (CheckerFloor.h) starts and does with no checking.

#include <vector>

namespace korvane::benchmarks
{

// One entry a child, in the order the checker starts them: the loads, calls and unloads it does.
std::vector<int> CheckerChildCycles();

} // namespace korvane::benchmarks
