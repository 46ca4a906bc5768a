#include "benchmarks/KorvaneBench/PressBench.h"

#include "benchmarks/KorvaneBench/CallBench.h"
#include "benchmarks/KorvaneBench/Measure.h"
#include "benchmarks/KorvaneBench/Processes.h"

#include "ui/frmMainControls.h"

#include <cstring>

namespace korvane::benchmarks
{
namespace
{

// A press of a 32 MiB text takes seconds under Wine: the limit only catches a press that never ends.
// Not SMTO_ABORTIFHUNG: a window busy with a large press for more than 5 s counts as hung to the system.
constexpr UINT PressLimitMilliseconds = 10 * 60 * 1000;

void CopyInto(const std::wstring& file, const std::wstring& folder, const std::wstring& name)
{
    if (!CopyFileW(file.c_str(), (folder + name).c_str(), FALSE))
        throw FailedCall(L"cannot copy " + file + L" for the press benchmark");
}

// One of the two programs, started and showing its window.
class PressedWindow
{
  public:
    PressedWindow(const std::wstring& folder, const std::wstring& exe)
        : started_(StartProcess(folder + exe, L"", folder)), form_(WaitForVisibleWindow(started_, L"Form1", 60))
    {
        WaitForInputIdle(started_.process.Get(), 30000);
        edit1_ = GetDlgItem(form_, ui::Edit1Id);
        edit2_ = GetDlgItem(form_, ui::Edit2Id);
        button_ = GetDlgItem(form_, ui::Button1Id);
        if (edit1_ == nullptr || edit2_ == nullptr || button_ == nullptr)
            throw BenchError("the press benchmark's window has not the three controls");
    }
    ~PressedWindow() { CloseAndWait(started_, form_); }
    PressedWindow(const PressedWindow&) = delete;
    PressedWindow& operator=(const PressedWindow&) = delete;

    // Edit1 pastes the clipboard's text: under Wine 8 a WM_SETTEXT of a few MiB sent from another
    // process ends the receiving one (exit code 0, as when its stack overflows), the window written by
    // hand as much as Korvane.
    void PasteInput(std::size_t expectedLength) const
    {
        SendMessageW(edit1_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
        SendMessageW(edit1_, WM_PASTE, 0, 0);
        if (static_cast<std::size_t>(SendMessageW(edit1_, WM_GETTEXTLENGTH, 0, 0)) != expectedLength)
            throw BenchError("Edit1 did not take the whole text from the clipboard");
    }

    // Seconds from BM_CLICK sent until it returned, that is until the press was handled.
    double TimePress(std::size_t expectedLength) const
    {
        DWORD_PTR result = 0;
        const double start = Now();
        if (SendMessageTimeoutW(button_, BM_CLICK, 0, 0, SMTO_NORMAL, PressLimitMilliseconds, &result) == 0)
            throw FailedCall(L"a press did not come back");
        const double seconds = Now() - start;
        if (static_cast<std::size_t>(SendMessageW(edit2_, WM_GETTEXTLENGTH, 0, 0)) != expectedLength)
            throw BenchError("after a press Edit2 does not hold the echoed text");
        return seconds;
    }

  private:
    StartedProcess started_;
    HWND form_;
    HWND edit1_ = nullptr;
    HWND edit2_ = nullptr;
    HWND button_ = nullptr;
};

void PutOnClipboard(const std::wstring& text)
{
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL const memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr)
        throw FailedCall(L"no memory for the clipboard's text");
    std::memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    // From SetClipboardData on, the memory is the system's.
    if (!OpenClipboard(nullptr) || !EmptyClipboard() || SetClipboardData(CF_UNICODETEXT, memory) == nullptr)
    {
        GlobalFree(memory);
        CloseClipboard();
        throw FailedCall(L"the text could not be put on the clipboard");
    }
    CloseClipboard();
}

} // namespace

std::vector<PressTiming> TimePresses(const std::wstring& binFolder, const std::vector<std::size_t>& sizes, int presses)
{
    // Korvane looks for the library beside itself only, so both programs and the echo library share a
    // folder of their own.
    const std::wstring folder = ExeFolder() + L"press\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    CopyInto(binFolder + L"Korvane.exe", folder, L"Korvane.exe");
    CopyInto(ExeFolder() + L"HandWrittenWindow.exe", folder, L"HandWrittenWindow.exe");
    CopyInto(ExeFolder() + L"echo\\mySampleLibrary.dll", folder, L"mySampleLibrary.dll");

    const PressedWindow korvane(folder, L"Korvane.exe");
    const PressedWindow byHand(folder, L"HandWrittenWindow.exe");
    std::vector<PressTiming> timings;
    for (const std::size_t bytes : sizes)
    {
        const std::wstring text = MakeText(bytes);
        PutOnClipboard(text);
        korvane.PasteInput(text.size());
        byHand.PasteInput(text.size());
        std::vector<double> program;
        std::vector<double> floor;
        for (int press = 0; press <= presses; ++press)
        {
            double p = 0;
            double f = 0;
            if (press % 2 == 0)
                p = korvane.TimePress(text.size()), f = byHand.TimePress(text.size());
            else
                f = byHand.TimePress(text.size()), p = korvane.TimePress(text.size());
            if (press == 0) // warms both up: the first load of the library, the edits' first large text
                continue;
            program.push_back(p);
            floor.push_back(f);
        }
        timings.push_back({bytes, Median(program), Median(floor), presses});
    }
    return timings;
}

} // namespace korvane::benchmarks
