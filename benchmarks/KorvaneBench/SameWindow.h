#pragma once
// Whether two windows of other processes look and behave alike to the user: the start-up benchmark
// holds Korvane to a hand-written floor only as long as that floor shows the same window.

#include <string>

#include <windows.h>

namespace korvane::benchmarks
{

// Empty when `program` and `floor` (visible top-level windows of processes waiting for input) have the
// same caption, styles and client size and the same children in the same z-order: class, id, styles,
// place, text, text limit, the width of their font's letters (edits) and tab order. Otherwise one line
// per difference.
std::string WindowDifferences(HWND program, HWND floor);

} // namespace korvane::benchmarks
