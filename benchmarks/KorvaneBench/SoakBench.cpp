/*
 * Clicks a button of a running Korvane.exe again and again through window messages and reads what
 * the process holds twice: once early and once after the last press. Both controls are found by id
 * before the loop starts, and each press is handled before the next is sent. The checks throw, so
 * figures come back only from a run whose presses left the expected text in Edit2.
 */
#include "benchmarks/KorvaneBench/SoakBench.h"

#include "benchmarks/KorvaneBench/Measure.h"
#include "benchmarks/KorvaneBench/Processes.h"

#include "inspect/ProcessHandleCount.h"
#include "inspect/ProcessMemory.h"
#include "runtime/win32/HandleOwner.h"
#include "runtime/win32/TextEncoding.h"
#include "ui/frmMainControls.h"

#include <algorithm>

namespace korvane::benchmarks
{
namespace
{

HWND Control(HWND form, int id, const wchar_t* expectedClass)
{
    const HWND control = GetDlgItem(form, id);
    wchar_t className[32] = L"";
    GetClassNameW(control, className, static_cast<int>(std::size(className)));
    // Window class names are compared without regard to case. When no child has the id, className
    // stays empty and the null test rejects it.
    if (control == nullptr || lstrcmpiW(className, expectedClass) != 0)
        throw BenchError("the main window has no " + runtime::ToUtf8(expectedClass) + " with id " + std::to_string(id));
    return control;
}

std::wstring WindowText(HWND window)
{
    wchar_t text[256] = L"";
    // Sent as a message because GetWindowTextW does not fetch the text of a control in another
    // process. Text past 255 characters is cut off.
    SendMessageW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text));
    return text;
}

void Press(HWND button)
{
    // Returns once the press was handled; a press that hangs (a message box, say) ends the run.
    DWORD_PTR result = 0;
    if (SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 60000, &result) == 0)
        throw BenchError("a press of Button1 did not come back");
}

SoakFigures Read(HANDLE process, DWORD id)
{
    const inspect::MemoryFigures memory = inspect::ReadMemory(process);
    return SoakFigures{memory.privateBytes, memory.workingSet, inspect::CountProcessHandles(id),
                       GetGuiResources(process, GR_GDIOBJECTS), GetGuiResources(process, GR_USEROBJECTS)};
}

} // namespace

SoakResult Soak(const std::wstring& binFolder, int presses)
{
    // With one press, presses / 2 would be 0, a count the loop never reaches, and the early
    // figures would stay zero.
    if (presses < 2)
        throw BenchError("the soak needs at least 2 presses");
    const StartedProcess korvane = StartProcess(binFolder + L"Korvane.exe", L"", binFolder);
    const HWND form = WaitForVisibleWindow(korvane, L"Form1", 60);
    WaitForInputIdle(korvane.process.Get(), 30000);
    const HWND edit2 = Control(form, ui::Edit2Id, L"Edit");
    const HWND button = Control(form, ui::Button1Id, L"Button");
    const runtime::KernelHandleOwner process(
        OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, korvane.id));
    if (!process)
        throw FailedCall(L"cannot open Korvane's process for reading");

    SoakResult result;
    result.presses = presses;
    // 10000 presses are first read after 1000, 500 presses after 250.
    result.early = std::min(1000, presses / 2);
    const double start = Now();
    for (int press = 1; press <= presses; ++press)
    {
        Press(button);
        if (press == result.early)
            result.afterEarly = Read(process.Get(), korvane.id);
    }
    // Taken before the last reading to keep its cost out of the mean; the early reading, inside
    // the loop, is counted.
    result.secondsPerPress = (Now() - start) / presses;
    result.afterLast = Read(process.Get(), korvane.id);
    DWORD reported = 0;
    GetProcessHandleCount(process.Get(), &reported);
    result.reportedHandleCount = reported;

    if (WindowText(edit2) != L"1tidE")
        throw BenchError("after the presses Edit2 does not show the sample's answer \"1tidE\"");
    CloseAndWait(korvane, form);
    return result;
}

} // namespace korvane::benchmarks
