// The routes that the system modules' export entries of the watched functions lead to, called as the
// program and the system call them: from outside the library, so each goes on to the system's function
// with every argument (those on the stack too) and its result as they were.
#include "libcall/watch/ExportRoutes.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include <windows.h>

namespace korvane::tests
{
namespace
{

using libcall::RouteSystemExports;
using libcall::SystemAddressOf;

// What the loader hands out for `name` now, as a DLL mapped from now on would have bound it.
template <typename Function> Function Exported(const wchar_t* module, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(module), name)));
}

class ExportRoutes : public ::testing::Test
{
  protected:
    static void SetUpTestSuite() { RouteSystemExports(); }
};

TEST_F(ExportRoutes, WatchedExportsLeadToRoutesOfTheSystemsOwnFunctions)
{
    struct Case
    {
        const wchar_t* module;
        const char* name;
        void* system; // this program's import, bound before the routes were there
    };
    const Case cases[] = {
        {L"user32.dll", "SetTimer", reinterpret_cast<void*>(&SetTimer)},
        {L"user32.dll", "CreateWindowExW", reinterpret_cast<void*>(&CreateWindowExW)},
        {L"user32.dll", "SetWindowsHookExW", reinterpret_cast<void*>(&SetWindowsHookExW)},
        {L"kernel32.dll", "SetConsoleCtrlHandler", reinterpret_cast<void*>(&SetConsoleCtrlHandler)},
        // A window change, which the library's call reaches once the windows are read.
        {L"user32.dll", "SetWindowLongPtrW", reinterpret_cast<void*>(&SetWindowLongPtrW)},
    };
    for (const Case& c : cases)
    {
        void* const found = Exported<void*>(c.module, c.name);
        EXPECT_NE(found, c.system) << c.name << " is not routed";
        EXPECT_EQ(SystemAddressOf(found), c.system) << c.name;
    }
    // Not watched: the system's own.
    EXPECT_EQ(Exported<void*>(L"user32.dll", "GetWindowTextW"), reinterpret_cast<void*>(&GetWindowTextW));
    // Routed once: a second time changes nothing.
    void* const before = Exported<void*>(L"user32.dll", "SetTimer");
    RouteSystemExports();
    wchar_t user32[MAX_PATH];
    const HMODULE user32Module = GetModuleHandleW(L"user32.dll");
    RouteSystemExports(user32Module, std::wstring_view(user32, GetModuleFileNameW(user32Module, user32, MAX_PATH)));
    EXPECT_EQ(Exported<void*>(L"user32.dll", "SetTimer"), before);
}

TEST_F(ExportRoutes, ACallFromOutsideTheLibraryReachesTheSystemWithEveryArgument)
{
    // Twelve arguments: eight of them on the stack.
    const auto createWindow = Exported<decltype(&CreateWindowExW)>(L"user32.dll", "CreateWindowExW");
    const HWND window = createWindow(WS_EX_TOOLWINDOW, L"Static", L"routed", WS_POPUP, 12, 34, 56, 78, nullptr, nullptr,
                                     GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    wchar_t title[16] = L"";
    GetWindowTextW(window, title, 16);
    EXPECT_EQ(std::wstring(title), L"routed");
    RECT place{};
    GetWindowRect(window, &place);
    EXPECT_EQ(place.left, 12);
    EXPECT_EQ(place.top, 34);
    EXPECT_EQ(place.right - place.left, 56);
    EXPECT_EQ(place.bottom - place.top, 78);
    EXPECT_EQ(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);

    const auto setTimer = Exported<decltype(&SetTimer)>(L"user32.dll", "SetTimer");
    const auto killTimer = Exported<decltype(&KillTimer)>(L"user32.dll", "KillTimer");
    EXPECT_EQ(setTimer(window, 7, 60000, nullptr), 7u);
    EXPECT_TRUE(killTimer(window, 7));
    EXPECT_FALSE(killTimer(window, 7)) << "a result the system gives is passed on as it is";
    DestroyWindow(window);
}

} // namespace
} // namespace korvane::tests
