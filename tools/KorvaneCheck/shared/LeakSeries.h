#pragma once
// The leak series' accounting: what it reads of the process after the first tenth of the loads and
// after the last, and how much of each a load may leave behind on average. The limits come from
// measurements under Wine 8: the C, C++ and Rust samples leave 0 of each over 200 loads; a library that
// keeps 512 bytes from the host process's heap at each load leaves 512 bytes in 1 block, one that
// reserves 64 KiB at each load 64 KiB reserved, one that keeps a handle 1 handle.

namespace korvane::tools
{

inline constexpr double LeakHeapBytesPerLoad = 32;
inline constexpr double LeakHeapBlocksPerLoad = 0.25;
inline constexpr double LeakCommittedKiBPerLoad = 1;
inline constexpr double LeakAddressSpaceKiBPerLoad = 4;
inline constexpr double LeakModulesPerLoad = 0.05;
inline constexpr double LeakHandlesPerLoad = 0.25;

// The fewest loads that measure anything: a tenth to warm up, the rest measured, and one page more or
// less still far below the limit.
inline constexpr unsigned long LeakMinimumLoads = 10;

} // namespace korvane::tools
