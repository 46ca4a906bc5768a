/*
 * Compares two windows, which may belong to other processes, by what can be seen of them from
 * outside. Describe turns each into a list of named texts: first the form's own values, then those
 * of each child in Z order. WindowDifferences walks both lists side by side and returns a line for
 * each mismatch, so an empty string means that none was found.
 */
#include "benchmarks/KorvaneBench/SameWindow.h"

#include "runtime/win32/HandleOwner.h"
#include "runtime/win32/TextEncoding.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include <psapi.h>

namespace korvane::benchmarks
{
namespace
{

// What one window shows, as named values in a fixed order, so that two descriptions compare line by line.
using Description = std::vector<std::pair<std::string, std::string>>;

std::string Hex(LONG_PTR value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// WM_GETTEXT, which the system carries across processes; GetWindowTextW would read another process's
// edit only as it was created.
std::string TextOf(HWND window)
{
    // Texts are compared by their first 255 characters at most; the last place is for the NUL.
    wchar_t text[256] = L"";
    SendMessageW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text));
    return runtime::ToUtf8(text);
}

std::wstring ClassOf(HWND window)
{
    wchar_t name[64] = L"";
    GetClassNameW(window, name, static_cast<int>(std::size(name)));
    return name;
}

std::string Place(HWND child, HWND parent)
{
    RECT rect{};
    GetWindowRect(child, &rect);
    // The rectangle is passed as two points and moves from screen to client coordinates, so where
    // the form stands on the screen does not matter. With the client area starting at 100,200, a
    // child from 110,230 to 210,250 becomes "10,30 100x20".
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    char text[64];
    std::snprintf(text, sizeof text, "%ld,%ld %ldx%ld", rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top);
    return text;
}

std::vector<HWND> ChildrenInZOrder(HWND form)
{
    std::vector<HWND> children;
    for (HWND child = GetWindow(form, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

// Where the window's process loaded comctl32.dll from: the manifest's common controls 6 come from the
// side-by-side store, version 5 from the system folder. One loaded from elsewhere would time other work.
std::string CommonControlsOf(HWND window)
{
    DWORD id = 0;
    GetWindowThreadProcessId(window, &id);
    const runtime::KernelHandleOwner process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id));
    HMODULE modules[512];
    DWORD bytes = 0;
    // A failure becomes a text like any other value, so the rest of the description is still made.
    if (!process || !EnumProcessModules(process.Get(), modules, sizeof modules, &bytes))
        return "(cannot be read)";
    // `bytes` is what the whole list needs, which can be more than the array holds. With 600
    // modules and 8-byte handles it is 4800, and min brings it down to 4096, the 512 entries that
    // were filled.
    for (DWORD i = 0; i < std::min<DWORD>(bytes, sizeof modules) / sizeof(HMODULE); ++i)
    {
        wchar_t name[MAX_PATH] = L"";
        wchar_t path[MAX_PATH] = L"";
        if (GetModuleBaseNameW(process.Get(), modules[i], name, MAX_PATH) != 0 &&
            lstrcmpiW(name, L"comctl32.dll") == 0 &&
            GetModuleFileNameExW(process.Get(), modules[i], path, MAX_PATH) != 0)
            return runtime::ToUtf8(path);
    }
    return "not loaded";
}

Description Describe(HWND form)
{
    Description d;
    d.emplace_back("comctl32.dll", CommonControlsOf(form));
    d.emplace_back("caption", TextOf(form));
    d.emplace_back("style", Hex(GetWindowLongPtrW(form, GWL_STYLE)));
    d.emplace_back("extended style", Hex(GetWindowLongPtrW(form, GWL_EXSTYLE)));
    RECT client{};
    GetClientRect(form, &client);
    d.emplace_back("client size", std::to_string(client.right) + "x" + std::to_string(client.bottom));
    const std::vector<HWND> children = ChildrenInZOrder(form);
    // Stated ahead of the children, so that a missing or added control is named before the lines
    // that shift because of it.
    d.emplace_back("children", std::to_string(children.size()));
    for (std::size_t i = 0; i < children.size(); ++i)
    {
        const HWND child = children[i];
        const std::string name = "child " + std::to_string(i + 1) + "'s ";
        const std::wstring className = ClassOf(child);
        d.emplace_back(name + "class", runtime::ToUtf8(className));
        d.emplace_back(name + "id", std::to_string(GetDlgCtrlID(child)));
        d.emplace_back(name + "style", Hex(GetWindowLongPtrW(child, GWL_STYLE)));
        d.emplace_back(name + "extended style", Hex(GetWindowLongPtrW(child, GWL_EXSTYLE)));
        d.emplace_back(name + "place", Place(child, form));
        d.emplace_back(name + "text", TextOf(child));
        // Window class names ignore case, and so does this test. An edit adds two more entries
        // than other controls do.
        if (lstrcmpiW(className.c_str(), L"Edit") == 0)
        {
            d.emplace_back(name + "text limit", std::to_string(SendMessageW(child, EM_GETLIMITTEXT, 0, 0)));
            // A control's font cannot be read from another process, but its measure can: where the
            // fifth letter starts.
            const auto first = static_cast<DWORD>(SendMessageW(child, EM_POSFROMCHAR, 0, 0));
            // Index 4 is the fifth letter, counted from 0. The answer holds x in its low word,
            // which is read as a signed 16-bit number because a scrolled text can start left of
            // the edge. An x of 1 and one of 29 give a width of 28.
            const auto fifth = static_cast<DWORD>(SendMessageW(child, EM_POSFROMCHAR, 4, 0));
            d.emplace_back(name + "width of its first four letters",
                           std::to_string(static_cast<short>(LOWORD(fifth)) - static_cast<short>(LOWORD(first))));
        }
        const HWND next = GetNextDlgTabItem(form, child, FALSE);
        // Handles differ between any two windows, so the next control is named by its position
        // among the children, which can be compared.
        const auto at = std::find(children.begin(), children.end(), next);
        d.emplace_back(name + "next in tab order",
                       at == children.end() ? "none" : "child " + std::to_string(at - children.begin() + 1));
    }
    return d;
}

} // namespace

std::string WindowDifferences(HWND program, HWND floor)
{
    const Description a = Describe(program);
    const Description b = Describe(floor);
    std::string differences;
    // Runs to the end of the longer list; entries that one side lacks appear as "(none)".
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i)
    {
        if (i < a.size() && i < b.size() && a[i] == b[i])
            continue;
        // Entries are matched by position, and name and value must both agree. Where the names
        // differ, the line carries the program's name, so the first differing line is the one to
        // start from.
        const std::string& what = i < a.size() ? a[i].first : b[i].first;
        differences += what + ": program " + (i < a.size() ? a[i].second : "(none)") + ", floor " +
                       (i < b.size() ? b[i].second : "(none)") + "\n";
    }
    return differences;
}

} // namespace korvane::benchmarks
