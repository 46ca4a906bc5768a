#include "tools/KorvaneCheck/child/CheckRound.h"

#include "libcall/LibrarySession.h"
#include "runtime/errors/Errors.h"
#include "runtime/memory/MemoryManager.h"
#include "runtime/win32/SystemError.h"
#include "tools/KorvaneCheck/checks/CallerState.h"
#include "tools/KorvaneCheck/checks/FloatingPointCheck.h"
#include "tools/KorvaneCheck/checks/LeftBehind.h"
#include "tools/KorvaneCheck/checks/Leftovers.h"
#include "tools/KorvaneCheck/checks/UnloadChecks.h"
#include "tools/KorvaneCheck/checks/GuardedInput.h"
#include "tools/KorvaneCheck/child/RoundObserver.h"
#include "tools/KorvaneCheck/child/StandInWindow.h"
#include "runtime/guard/LateCallGuard.h"
#include "tools/KorvaneCheck/shared/ConsoleText.h"
#include "tools/KorvaneCheck/shared/CheckInputs.h"
#include "tools/KorvaneCheck/shared/Records.h"
#include "tools/KorvaneCheck/shared/CheckReport.h"
#include "tools/KorvaneCheck/shared/Minidump.h"

namespace korvane::tools
{

namespace
{

// How long the round's thread goes on after the unload before it ends: longer than the timers and
// waits a library typically leaves take to come due.
constexpr DWORD LingerMilliseconds = 100;

// The process's error mode while the library runs, as Korvane's process has it: the system's default,
// since Korvane sets none. The checker's own (no system box for a crash, set as it starts) is put back
// after the session: kept during it, a library that sets that very mode would change nothing seen.
class ProgramErrorMode
{
  public:
    ProgramErrorMode() noexcept : own_(SetErrorMode(0)) {}
    ~ProgramErrorMode() { SetErrorMode(own_); }
    ProgramErrorMode(const ProgramErrorMode&) = delete;
    ProgramErrorMode& operator=(const ProgramErrorMode&) = delete;

  private:
    UINT own_;
};

std::wstring DumpPath(const std::wstring& folder, const std::wstring& library, const CheckInput& input)
{
    return folder.empty() ? std::wstring() : MinidumpPath(folder, library, input.key);
}

} // namespace

void TakeLateCalls(std::vector<runtime::LateCallRecord>& lateCalls)
{
    while (auto late = runtime::TakeLateCall())
        lateCalls.push_back(std::move(*late));
}

void CheckLateCalls(const std::vector<runtime::LateCallRecord>& lateCalls, CheckReport& report)
{
    if (lateCalls.empty())
    {
        report.Check(CheckId::NoLateCall, true,
                     L"none (the thread that called it went on with its messages and alertable waits, and ended)");
        return;
    }
    std::vector<std::wstring> calls;
    calls.reserve(lateCalls.size());
    for (const runtime::LateCallRecord& late : lateCalls)
        calls.push_back(L"a call into " + late.library + L"+0x" + Hex(late.offset, 1));
    report.Check(CheckId::NoLateCall, false,
                 Enumeration(calls) + L" after the unload: something of the library's outlived it (Korvane stops such "
                                      L"a call and reports it)");
}

RoundResult CheckRound(const std::wstring& libraryPath, const CheckInput& input, const AllocationFailure& failing,
                       const std::wstring& dumpFolder, CheckReport& report,
                       std::vector<runtime::LateCallRecord>& lateCalls)
{
    const StandInWindow standIn;
    if (!standIn.Made())
        report.Remark(
            L"The stand-in of Korvane's window could not be made, so what a library does to Korvane's windows "
            L"is not checked (under Wine, is there a display?): " +
            runtime::SystemErrorText(standIn.Error()));
    const GuardedInput text(input.text);
    const std::size_t blocksBefore = runtime::LiveBlockCount();
    const std::vector<DWORD> threadsBefore = ThreadIds();
    TakeProgramThreadSettings();

    RoundObserver observer(text, input.text, failing, DumpPath(dumpFolder, libraryPath, input), report);
    libcall::SessionResult result;
    try
    {
        const ProgramErrorMode programMode;
        result = libcall::LibrarySession(libcall::LibraryFile::AtPath(libraryPath), &observer).Run(text.Pointer());
    }
    catch (const runtime::Error&)
    {
        // Reported as the session went: a fault or exception of GetMyText, or a refused answer.
    }
    if (result.end == libcall::SessionEnd::NotLoaded)
        return {RoundEnd::NotLoaded, result.loadError};
    // Only now, as Korvane's message loop would: looking for it handles whatever was sent to the thread,
    // replies to the library's messages among them.
    if (result.end != libcall::SessionEnd::NoExport)
        CheckNoQuitPosted(report);
    CheckBlocksReleased(blocksBefore, report);

    WriteStage(Stage::AfterUnload);
    CheckFloatingPoint(observer.States(), report);
    CheckThreadSettings(observer.States(), observer.Leftovers(), report);
    CheckProcessSettings(observer.States(), observer.Leftovers(), report);
    Linger(LingerMilliseconds);
    TakeLateCalls(lateCalls);
    CheckThreadsLeft(threadsBefore, observer.Image(), lateCalls, report);
    WriteStage(Stage::Probe);
    CheckHandlersLeft(observer.Image(), report);
    CheckFilterLeft(observer.States(), observer.Image(), report);
    std::vector<CheckId> leftBehind{CheckId::NoLoadInDllMain, CheckId::NoWaitInDllMain, CheckId::NoWindowLeft,
                                    CheckId::NoTimerLeft,     CheckId::NoHookLeft,      CheckId::NoCallbackLeft,
                                    CheckId::NoSlotLeft,      CheckId::NoConsoleLeft,   CheckId::NoModuleLeft,
                                    CheckId::NoLockLeft};
    // Without Korvane's windows there were no procedures for the library to replace: not a pass.
    if (standIn.Made())
        leftBehind.push_back(CheckId::ProceduresKept);
    CheckLeftBehind(observer.Leftovers(), leftBehind, report);
    return {result.end == libcall::SessionEnd::NoExport ? RoundEnd::NoExport : RoundEnd::Completed};
}

RoundResult CheckGenerated(const std::wstring& libraryPath, const std::vector<CheckInput>& inputs,
                           const std::wstring& dumpFolder, CheckReport& report)
{
    for (const CheckInput& input : inputs)
    {
        WriteRound(
            {input.key, input.name,
             L"[" + input.key + L"] " + input.name + L", " + std::to_wstring(input.text.size()) + L" code units"});
        const GuardedInput text(input.text);
        const std::size_t blocksBefore = runtime::LiveBlockCount();
        RoundObserver observer(text, input.text, AllocationFailure{}, DumpPath(dumpFolder, libraryPath, input), report);
        libcall::SessionResult result;
        try
        {
            result = libcall::LibrarySession(libcall::LibraryFile::AtPath(libraryPath), &observer).Run(text.Pointer());
        }
        catch (const runtime::Error&)
        {
            // Reported as the session went.
        }
        if (result.end != libcall::SessionEnd::Answered)
            return {result.end == libcall::SessionEnd::NotLoaded ? RoundEnd::NotLoaded : RoundEnd::NoExport,
                    result.loadError};
        CheckBlocksReleased(blocksBefore, report);
    }
    return {};
}

} // namespace korvane::tools
