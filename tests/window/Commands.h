#pragma once
// The driver's small commands for scripts and other tests: one running window, one action each.

#include <string>
#include <vector>

namespace korvane::tests::window
{

// press <folder-with-Korvane.exe> <input> <expected-Edit2>: starts <folder>\Korvane.exe (working
// directory: that folder), sets Edit1, presses Button1, compares Edit2, closes the window.
int PressCommand(const std::vector<std::wstring>& arguments);

// Commands on the one Korvane window that is already up (started by a script):
//   wait-window                     waits until it is up and answers
//   read-edit2                      prints Edit2's text (UTF-8)
//   expect-text <Edit1|Edit2> <t>   compares a text
//   expect-focus <control>          compares the focused control
//   locate                          prints the screen centres of the controls and the form's rectangle
//   close                           posts WM_CLOSE
int WindowCommand(const std::wstring& command, const std::vector<std::wstring>& arguments);

} // namespace korvane::tests::window
