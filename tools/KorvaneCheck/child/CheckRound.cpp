/*
 * Takes one library through load, look-up, call and unload, and has each step's outcome checked.
 * CheckRound reads its baselines before the load and keeps the settings found at each step in two
 * structs; CallAndCheck fills in the part about the call, and the structs are judged only after
 * the unload. A stage is written ahead of each step that may run library code, so the last one
 * shows how far a broken round came. A failed load ends the round early, whereas a missing export
 * skips only the call and its checks.
 */
#include "tools/KorvaneCheck/child/CheckRound.h"

#include "libcall/LibraryLoad.h"
#include "libcall/TextFunctionCall.h"
#include "runtime/errors/Errors.h"
#include "runtime/guard/FloatingPointState.h"
#include "runtime/win32/HandleOwner.h"
#include "runtime/memory/MemoryManager.h"
#include "tools/KorvaneCheck/checks/AnswerChecks.h"
#include "tools/KorvaneCheck/checks/CallChecks.h"
#include "tools/KorvaneCheck/checks/CallerState.h"
#include "tools/KorvaneCheck/checks/FloatingPointCheck.h"
#include "tools/KorvaneCheck/checks/Leftovers.h"
#include "tools/KorvaneCheck/checks/LoadChecks.h"
#include "tools/KorvaneCheck/checks/UnloadChecks.h"
#include "tools/KorvaneCheck/child/GuardedInput.h"
#include "tools/KorvaneCheck/child/ReleaseWatch.h"
#include "tools/KorvaneCheck/shared/CheckInputs.h"
#include "tools/KorvaneCheck/shared/Records.h"
#include "tools/KorvaneCheck/shared/Report.h"

namespace korvane::tools
{
namespace
{

// Calls GetMyText as Korvane does and checks whatever comes back; `steps` and `threadSteps` receive
// the settings as the call found and left them.
void CallAndCheck(libcall::TextFunction getMyText, const GuardedInput& input,
                  const runtime::FloatingPointState& programSettings, FloatingPointSteps& steps,
                  ThreadSettingsSteps& threadSteps, Report& report)
{
    const wchar_t* answer = nullptr;
    // Set ahead of the call, so that the flags also stand when an exception escapes from it.
    steps.called = true;
    threadSteps.called = true;
    steps.callEntry = runtime::FloatingPointState::Current();
    threadSteps.callEntry = ThreadSettings::Current();
    bool returned = true;
    try
    {
        // Both watches end with this block, before an escaped exception is checked or the answer
        // is looked at, so they cover the call alone.
        const InputWriteWatch watch(input);
        const ReleaseWatch releases(input.Pointer());
        answer = libcall::CallTextFunction(getMyText, input.Pointer(), programSettings, &steps.callLeft,
                                           &threadSteps.callLeft.awareness);
    }
    catch (const runtime::Error& escaped)
    {
        CheckEscaped(escaped, input, report);
        returned = false;
    }
    // The call above fills in only the awareness, so the error mode is read here, on the path of
    // an escaped exception too.
    threadSteps.callLeft.errorMode = GetThreadErrorMode();
    // After an escaped exception there is no answer to check or release.
    if (!returned)
        return;
    CheckReturned(report);
    WriteStage(L"release");
    CheckAnswer(answer, getMyText, report);
}

} // namespace

RoundResult CheckRound(const std::wstring& libraryPath, const CheckInput& input, Report& report)
{
    // Made before the live blocks are counted, so nothing it takes can pass for a block the
    // library left.
    const GuardedInput text(input.text);
    const std::size_t blocksBefore = runtime::LiveBlockCount();
    const std::vector<DWORD> threadsBefore = ThreadIds();
    FloatingPointSteps steps;
    // Taken before the load, as Korvane takes them: a library may change them in its DllMain.
    steps.program = runtime::FloatingPointState::Current();
    // Covers every way out, the early return after a failed load included.
    const runtime::RestoreOnExit restoreAtEnd(steps.program);
    TakeProgramThreadSettings();
    ThreadSettingsSteps threadSteps;
    threadSteps.program = ThreadSettings::Current();
    const LPTOP_LEVEL_EXCEPTION_FILTER filterBefore = CurrentUnhandledFilter();

    WriteStage(L"load");
    runtime::ModuleOwner library = libcall::LoadLibraryQuietly(libraryPath.c_str(), KorvaneSearch);
    steps.afterLoad = runtime::FloatingPointState::Current();
    threadSteps.afterLoad = ThreadSettings::Current();
    const DWORD loadError = library ? 0 : GetLastError();
    CheckLoaded(library.Get(), loadError, report);
    if (!library)
        return {RoundEnd::NotLoaded, loadError};
    // Noted while the library is still loaded; the leftover checks need its address range and name
    // once the module is gone.
    const LibraryImage image = LibraryImage::Of(library.Get());

    // GetProcAddress walks the library's export table, which a corrupt file can make it fault on.
    WriteStage(L"lookup");
    const libcall::TextFunction getMyText = libcall::FindTextFunction(library.Get());
    CheckExportFound(library.Get(), getMyText, report);
    if (getMyText != nullptr)
    {
        WriteStage(L"call");
        CallAndCheck(getMyText, text, steps.program, steps, threadSteps, report);
        // Runs after an escaped exception too, since CallAndCheck returns normally then.
        CheckInputUnchanged(text, input.text, report);
        CheckReleases(report);
        CheckNoQuitPosted(report);
    }

    // Read again just before the unload, so that a change made while unloading can be told from
    // one made earlier.
    steps.beforeUnload = runtime::FloatingPointState::Current();
    threadSteps.beforeUnload = ThreadSettings::Current();
    WriteStage(L"unload");
    library.Reset();
    steps.afterUnload = runtime::FloatingPointState::Current();
    threadSteps.afterUnload = ThreadSettings::Current();
    // Restored only after the readings above were taken: earlier, it would wipe out what the
    // library left; later, the remaining checks would run under the library's settings.
    steps.program.Restore();
    threadSteps.program.Restore();
    CheckUnloaded(libraryPath, report);
    CheckBlocksReleased(blocksBefore, report);

    WriteStage(L"leftovers");
    CheckFloatingPoint(steps, report);
    CheckThreadSettings(threadSteps, report);
    CheckThreadsLeft(threadsBefore, image, report);
    // The probe can end the process, so it has a stage of its own and comes after the settings and
    // thread checks.
    WriteStage(L"probe");
    CheckHandlersLeft(image, report);
    CheckFilterLeft(filterBefore, image, report);
    // A round without the export still went through the unload and leftover checks; loadError
    // stays 0 in both cases.
    return {getMyText != nullptr ? RoundEnd::Completed : RoundEnd::NoExport};
}

} // namespace korvane::tools
