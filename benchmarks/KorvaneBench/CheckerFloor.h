#pragma once
// The checker's floor: the processes KorvaneCheck.exe starts for the sample library and the loads,
// calls and unloads they do, with no checking. KorvaneBench plays both of its parts, started with a
// hidden first argument: the parent, started as the checker is, starts one bare child after another as
// the checker starts its children (inspect/DetachedStart.h), each doing as many library cycles as the
// checker's child in its place (CheckerPlan.h).

#include <string>
#include <string_view>
#include <vector>

namespace korvane::benchmarks
{

inline constexpr std::wstring_view CheckerFloorSwitch = L"--checker-floor"; // LIBRARY-FOLDER
inline constexpr std::wstring_view CycleChildSwitch = L"--cycle-child";     // CYCLES LIBRARY-FOLDER

// The parent's side; `arguments` are those after CheckerFloorSwitch. Returns the exit code: 0 when
// every child did all its cycles.
int RunCheckerFloor(const std::vector<std::wstring>& arguments);

// A bare child's side; `arguments` are those after CycleChildSwitch. Each cycle is benchmark 1's floor
// call with "Edit1": load, GetProcAddress, call, release of the answer, unload.
int RunCycleChild(const std::vector<std::wstring>& arguments);

} // namespace korvane::benchmarks
