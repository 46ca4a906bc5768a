// The real executable, built with a malformed form description, must not start silently or crash:
// it reports the fault once in a message box and ends with exit code 1.
#include "inspect/ProcessStart.h"

#include <gtest/gtest.h>

#include <string>

#include <windows.h>

namespace korvane::tests
{
namespace
{

// Carries the process id into the EnumWindows callback and the match back out, since the callback
// gets only one LPARAM.
struct FoundBox
{
    DWORD processId;
    HWND box = nullptr;
};

// Gives null while the process has no such window, so the caller can poll.
HWND FindMessageBox(DWORD processId)
{
    FoundBox found{processId};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto& found = *reinterpret_cast<FoundBox*>(parameter);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            wchar_t className[64] = L"";
            GetClassNameW(window, className, 64);
            // "#32770" is the system's window class for dialogs, message boxes included; the owner
            // check keeps out boxes of other processes.
            if (owner == found.processId && IsWindowVisible(window) && std::wstring(className) == L"#32770")
            {
                found.box = window;
                // Stops the enumeration at the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found.box;
}

// Text beyond 1023 units is cut off; a failed read gives an empty string.
std::wstring TextOf(HWND window)
{
    wchar_t text[1024] = L"";
    GetWindowTextW(window, text, 1024);
    return text;
}

TEST(StartupFailure, MalformedDescriptionIsReportedOnceAndEndsWithExitCode1)
{
    std::wstring commandLine = KORVANE_MALFORMED_EXE;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(inspect::StartProcessPatiently(nullptr, commandLine.data(), FALSE, 0, nullptr, &startup, &process));

    HWND box = nullptr;
    // Up to 300 rounds of 50 ms, about 15 seconds; a process that ends early fails the test at
    // once.
    for (int i = 0; i < 300 && box == nullptr; ++i)
    {
        ASSERT_EQ(WaitForSingleObject(process.hProcess, 0), WAIT_TIMEOUT) << "ended without a report";
        Sleep(50);
        box = FindMessageBox(process.dwProcessId);
    }
    ASSERT_NE(box, nullptr) << "no message box appeared";
    EXPECT_EQ(TextOf(box), L"Korvane");
    const std::wstring message = TextOf(GetDlgItem(box, 0xFFFF));
    EXPECT_NE(message.find(L"is malformed: line 19: 'width' must be a whole number"), std::wstring::npos)
        << std::string(message.begin(), message.end());
    // STM_GETICON returns the control's icon handle, or 0 when it has none.
    EXPECT_NE(SendDlgItemMessageW(box, 0x0440, STM_GETICON, 0, 0), 0) << "no error icon";

    // Posted as if OK were pressed, without waiting for the box to handle it. A second box would
    // go unanswered and hold the process past the wait below.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 15000), WAIT_OBJECT_0);
    // Read only after the wait succeeds, because a running process yields STILL_ACTIVE (259).
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    EXPECT_EQ(exitCode, 1u);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

} // namespace
} // namespace korvane::tests
