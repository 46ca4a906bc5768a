#pragma once
// The ids of the main window's controls: the window gives them, and whatever drives the window from
// outside (the tests' window driver, the soak benchmark) finds the controls by them. They start well
// above IDOK and IDCANCEL, which the dialog manager sends for Enter and Escape.

namespace korvane::ui
{

inline constexpr int Edit1Id = 1001;
inline constexpr int Edit2Id = 1002;
inline constexpr int Button1Id = 1003;

} // namespace korvane::ui
