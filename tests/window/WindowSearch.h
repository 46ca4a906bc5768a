#pragma once
// Finding the windows of another process: its top-level windows, message boxes and children.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

namespace korvane::tests::window
{

// How long the driver waits for something that should happen at once. Only a bound for a program
// that hangs: no check depends on how fast anything is.
inline constexpr DWORD Patience = 30000;

// Polls `condition` until it holds (true) or `milliseconds` have passed (false).
bool WaitUntil(const std::function<bool()>& condition, DWORD milliseconds = Patience);

std::wstring ClassOf(HWND window);
bool SameTextIgnoringCase(std::wstring_view a, std::wstring_view b);

std::vector<HWND> TopLevelWindowsOf(DWORD processId);
// The top-level window of the process with that caption and window class, or null.
HWND FindTopLevel(DWORD processId, std::wstring_view className, std::wstring_view caption);
// Visible message boxes (dialog class "#32770") of the process.
std::vector<HWND> VisibleMessageBoxes(DWORD processId);
// The control ids of a message box's text and icon.
inline constexpr int MessageBoxTextId = 0xFFFF;
inline constexpr int MessageBoxIconId = 1088;

// The direct children of `parent`, in z-order.
std::vector<HWND> ChildrenOf(HWND parent);
HWND ChildWithId(HWND parent, int id);
// Every window below `parent` (EnumChildWindows): children and their children.
std::vector<HWND> DescendantsOf(HWND parent);

} // namespace korvane::tests::window
