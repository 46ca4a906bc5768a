/*
 * Finds windows by process, class, caption or control id, and supplies the polling loop for waits.
 * The searches take a snapshot and return at once, so a caller that expects a window to appear
 * repeats them through WaitUntil. Handles in a result can outlive their windows.
 */
#include "tests/window/WindowSearch.h"

#include "tests/window/RemoteWindow.h"

namespace korvane::tests::window
{

bool WaitUntil(const std::function<bool()>& condition, DWORD milliseconds)
{
    const ULONGLONG end = GetTickCount64() + milliseconds;
    for (;;)
    {
        // The condition is tested before the clock, so it runs at least once even with a limit of
        // 0. A slow condition is not interrupted and can overrun the limit.
        if (condition())
            return true;
        if (GetTickCount64() >= end)
            return false;
        Sleep(20);
    }
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[256] = L"";
    const int length = GetClassNameW(window, name, 256);
    // A failed call, as for a window that is already gone, gives an empty name.
    return std::wstring(name, static_cast<std::size_t>(length > 0 ? length : 0));
}

bool SameTextIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    // The ordinal comparison does not depend on the user's locale, and passing the lengths means
    // the views need no terminator.
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

std::vector<HWND> TopLevelWindowsOf(DWORD processId)
{
    struct Search
    {
        DWORD processId;
        std::vector<HWND> found;
    } search{processId, {}};
    EnumWindows(
        [](HWND window, LPARAM context) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(context);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == s.processId)
                s.found.push_back(window);
            // Returning FALSE would end the enumeration at this window.
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

HWND FindTopLevel(DWORD processId, std::wstring_view className, std::wstring_view caption)
{
    for (const HWND window : TopLevelWindowsOf(processId))
    {
        // The class is compared first, so only windows of that class are asked for their text, and
        // one that does not answer counts as having an empty caption.
        if (SameTextIgnoringCase(ClassOf(window), className) && TextOrEmpty(window) == caption)
            return window;
    }
    return nullptr;
}

std::vector<HWND> VisibleMessageBoxes(DWORD processId)
{
    std::vector<HWND> boxes;
    for (const HWND window : TopLevelWindowsOf(processId))
    {
        // This is the system's class for dialogs in general, so other visible dialogs of that
        // class are listed as well.
        if (ClassOf(window) == L"#32770" && IsWindowVisible(window))
            boxes.push_back(window);
    }
    return boxes;
}

std::vector<HWND> ChildrenOf(HWND parent)
{
    std::vector<HWND> children;
    // This walks the direct children only, from the top of the Z order down.
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

HWND ChildWithId(HWND parent, int id)
{
    // If several children share the id, the topmost one is returned.
    for (const HWND child : ChildrenOf(parent))
    {
        if (GetDlgCtrlID(child) == id)
            return child;
    }
    return nullptr;
}

std::vector<HWND> DescendantsOf(HWND parent)
{
    std::vector<HWND> found;
    // Unlike ChildrenOf, this also reaches the children of children.
    EnumChildWindows(
        parent,
        [](HWND window, LPARAM context) -> BOOL {
            reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

} // namespace korvane::tests::window
