#pragma once
// Talking to a window of another process: its text, its place, its focus, and input posted to it.

#include <string>

#include <windows.h>

namespace korvane::tests::window
{

// SendMessageTimeoutW that throws DriverError when the window does not answer in time (its thread
// is stuck, or busy in a modal loop that the case did not expect).
LRESULT Send(HWND window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

std::wstring TextOf(HWND window);
// The same, but an empty text for a window that does not answer (for searches).
std::wstring TextOrEmpty(HWND window);
void SetText(HWND window, const std::wstring& text);

// A child's window rectangle in its parent's client coordinates.
RECT RectInParent(HWND child);
SIZE ClientSize(HWND window);
std::string Describe(const RECT& rect);

// The focused and the active window of the thread that owns `window`.
HWND FocusOf(HWND window);
HWND ActiveOf(HWND window);

// A key press (down and up) posted to the window, as the keyboard would queue it. Posted, not sent,
// so that it passes the program's message loop (IsDialogMessage, TranslateMessage) like a real key.
void PostKey(HWND window, UINT virtualKey);
// A left click posted at a point in the window's client area.
void PostClick(HWND window, POINT point);

} // namespace korvane::tests::window
