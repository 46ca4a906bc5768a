/*
 * Runs one full load, call and unload of a library and reports on each step. CheckRound takes
 * baselines first (live blocks, threads, floating-point and thread settings, the
 * unhandled-exception filter), then takes further snapshots of the settings around the load, the
 * call and the unload, and compares them at the end. CallAndCheck makes the call and passes the
 * answer on; the helpers after it look at the input, the released blocks and what stays behind. A
 * stage record is written ahead of each step, so the last one written names the step at which a
 * round broke off.
 */
#include "tools/KorvaneCheck/CheckRound.h"

#include "libcall/LibraryContract.h"
#include "libcall/LibraryLoad.h"
#include "libcall/TextFunctionCall.h"
#include "runtime/Errors.h"
#include "runtime/FloatingPointState.h"
#include "runtime/HandleOwner.h"
#include "runtime/LibraryFaultText.h"
#include "runtime/MemoryManager.h"
#include "runtime/SystemError.h"
#include "tools/KorvaneCheck/AnswerChecks.h"
#include "tools/KorvaneCheck/CallerState.h"
#include "tools/KorvaneCheck/CheckInputs.h"
#include "tools/KorvaneCheck/ConsoleText.h"
#include "tools/KorvaneCheck/ExportNames.h"
#include "tools/KorvaneCheck/GuardedInput.h"
#include "tools/KorvaneCheck/FloatingPointCheck.h"
#include "tools/KorvaneCheck/Leftovers.h"
#include "tools/KorvaneCheck/Records.h"
#include "tools/KorvaneCheck/ReleaseWatch.h"
#include "tools/KorvaneCheck/Report.h"

#include <optional>

namespace korvane::tools
{
namespace
{

std::wstring MissingExport(HMODULE library)
{
    return MissingExportFinding(library);
}

// A fault or exception that left GetMyText, with the message Korvane would show.
void ReportEscape(const runtime::Error& escaped, std::wstring_view why, Report& report)
{
    std::wstring found = L"\"" + OneLine(escaped.Message()) + L"\"";
    if (!why.empty())
        found.append(L" (").append(why).append(L")");
    report.Check(CheckId::NoFault, false, found + L" (Korvane shows this message in a box)");
}

// What a fault inside the input's memory says about the library.
std::wstring_view InputFault(const runtime::FaultRecord& record, const GuardedInput& input)
{
    // An empty result means that there is no explanation to add; ReportEscape then prints the
    // message without parentheses.
    const auto& touched = record.accessedAddress;
    if (!touched)
        return {};
    if (input.IsGuardPage(*touched))
        return L"it read past the input's closing NUL";
    // Access kind 1 is a write. A read that faults on a text page gets no explanation here.
    if (record.accessKind == 1u && input.IsTextPage(*touched))
        return L"it wrote to its input, which the checker keeps on read-only pages";
    return {};
}

// Asks ReleaseWatch through a static function, because the watch object itself lives only inside
// the try block of CallAndCheck. Call it after CallAndCheck, in the same round.
void CheckReleases(Report& report)
{
    const std::vector<std::wstring> misuses = ReleaseWatch::Misuses();
    report.Check(CheckId::ReleasesOwnBlocks, misuses.empty(),
                 misuses.empty() ? std::wstring(L"none released but its own")
                                 : Enumeration(misuses) + L" (a library releases only blocks it took in this call "
                                                          L"and does not return; any other block is the "
                                                          L"program's, or no block at all)");
}

// Calls GetMyText as Korvane does and checks whatever comes back; `steps` and `threadSteps` receive
// the settings as the call found and left them.
void CallAndCheck(libcall::TextFunction getMyText, const GuardedInput& input,
                  const runtime::FloatingPointState& programSettings, FloatingPointSteps& steps,
                  ThreadSettingsSteps& threadSteps, Report& report)
{
    const wchar_t* answer = nullptr;
    // Set ahead of the call, so that the later checks count the call as made even if a fault cuts
    // it short.
    steps.called = true;
    threadSteps.called = true;
    steps.callEntry = runtime::FloatingPointState::Current();
    threadSteps.callEntry = ThreadSettings::Current();
    std::optional<std::wstring> escape;
    try
    {
        // Both watches live exactly as long as the call: they are destroyed on return, and on an
        // exception before a handler below runs. The reporting in the handlers is therefore not
        // watched.
        const InputWriteWatch watch(input);
        const ReleaseWatch releases(input.Pointer());
        answer = libcall::CallTextFunction(getMyText, input.Pointer(), programSettings, &steps.callLeft,
                                           &threadSteps.callLeft.awareness);
    }
    catch (const runtime::LibraryFault& fault)
    {
        // The handler for LibraryFault has to stay ahead of the one for runtime::Error, because
        // only a fault carries the record that InputFault needs.
        ReportEscape(fault, InputFault(fault.Record(), input), report);
        escape = L"fault";
    }
    catch (const runtime::Error& escaped)
    {
        ReportEscape(escaped, {}, report);
        escape = L"exception";
    }
    // Read before the early return, so that the error mode is known after an escape too. The other
    // values of callLeft are filled in through the pointers given to CallTextFunction.
    threadSteps.callLeft.errorMode = GetThreadErrorMode();
    // After an escape there is no answer to check, and NoFault has already been reported as
    // failed.
    if (escape)
        return;
    report.Check(CheckId::NoFault, true, L"it returned");
    WriteRecord(RecordKind::Stage, L"release");
    CheckAnswer(answer, getMyText, report);
}

// Reports InputUnchanged once, from one of two sources: a write that the watch caught, or else a
// comparison of the text with its original. It runs after a faulted call as well, so a write to
// the input can show up both as a fault and here.
void CheckInputUnchanged(const GuardedInput& input, const std::wstring& text, Report& report)
{
    if (const auto written = InputWriteWatch::FirstWrite())
    {
        // With the text "abc", index 1 is reported as code unit 1 and index 3, equal to the size,
        // as the closing NUL. No index means that the address lies on the input's page but in
        // front of the text.
        const auto unit = input.UnitIndexAt(*written);
        std::wstring where = L"the input's page at " + runtime::AddressText(*written) + L", before the text";
        if (unit)
            where = *unit == text.size() ? L"its closing NUL" : L"code unit " + std::to_wstring(*unit);
        report.Check(CheckId::InputUnchanged, false,
                     L"a write to " + where +
                         L" (the checker keeps the input on read-only pages, so any write faults, even one "
                         L"that would put the text back; in Korvane it would change the program's text)");
        return;
    }
    const auto change = input.FirstChange();
    std::wstring found = L"it unchanged";
    if (change)
    {
        found = (*change == text.size() ? L"its closing NUL" : L"code unit " + std::to_wstring(*change)) +
                L" changed from " + CodeUnit(input.OriginalAt(*change)) + L" to " + CodeUnit(input.UnitAt(*change));
    }
    report.Check(CheckId::InputUnchanged, !change, found);
}

// Must run after the round has given up its own reference. GetModuleHandleW adds no reference, so
// asking does not keep the library loaded.
void CheckUnloaded(const std::wstring& path, Report& report)
{
    const bool gone = GetModuleHandleW(path.c_str()) == nullptr;
    report.Check(CheckId::Unloaded, gone,
                 gone ? L"nothing"
                      : L"it still loaded: it keeps itself loaded (pinned with GetModuleHandleExW and "
                        L"GET_MODULE_HANDLE_EX_FLAG_PIN, or loaded once more by itself), so Korvane cannot "
                        L"unload or replace it");
}

void CheckBlocksReleased(std::size_t blocksBefore, Report& report)
{
    const std::size_t blocksAfter = runtime::LiveBlockCount();
    // The counts are unsigned, so a drop must not be subtracted: 5 before and 7 after gives 2
    // left, while 5 before and 3 after gives 0 instead of a huge number.
    const std::size_t left = blocksAfter > blocksBefore ? blocksAfter - blocksBefore : 0;
    report.Check(CheckId::BlocksReleased, left == 0,
                 left == 0 ? L"none left" : std::to_wstring(left) + L" left live that nobody will release");
}

} // namespace

// Joins the system's text, a likely cause for the codes listed here, and the message Korvane would
// show. A code that is not listed gets no cause.
std::wstring LoadFailure(unsigned long error)
{
    std::wstring text = runtime::SystemErrorText(error);
    if (error == ERROR_MOD_NOT_FOUND)
        text += L" (a library it imports is neither beside it nor in the system folder)";
    else if (error == ERROR_DLL_INIT_FAILED)
        text += L" (its DllMain returned FALSE)";
    else if (error == ERROR_BAD_EXE_FORMAT)
        text += L" (the loader does not take the file for a valid 64-bit image)";
    else if (error == ERROR_NOACCESS)
        text += L" (its DllMain faulted, or the loader met an address in the image that leads nowhere)";
    else if (error == ERROR_MR_MID_NOT_FOUND)
        text += L" (the loader refused the image and gave no reason: a header or directory of the file is corrupt)";
    return text + L"; Korvane would show \"" + libcall::LibraryNotFoundText + L"\"";
}

RoundResult CheckRound(const std::wstring& libraryPath, const CheckInput& input, Report& report)
{
    const GuardedInput text(input.text);
    // The baselines come before the load, so that whatever DllMain takes or starts counts as the
    // library's.
    const std::size_t blocksBefore = runtime::LiveBlockCount();
    const std::vector<DWORD> threadsBefore = ThreadIds();
    FloatingPointSteps steps;
    // Taken before the load, as Korvane takes them: a library may change them in its DllMain.
    steps.program = runtime::FloatingPointState::Current();
    // Covers each way out of the function, including the early return for a failed load.
    const runtime::RestoreOnExit restoreAtEnd(steps.program);
    TakeProgramThreadSettings();
    ThreadSettingsSteps threadSteps;
    threadSteps.program = ThreadSettings::Current();
    const LPTOP_LEVEL_EXCEPTION_FILTER filterBefore = CurrentUnhandledFilter();

    WriteRecord(RecordKind::Stage, L"load");
    runtime::ModuleOwner library = libcall::LoadLibraryQuietly(libraryPath.c_str(), KorvaneSearch);
    steps.afterLoad = runtime::FloatingPointState::Current();
    threadSteps.afterLoad = ThreadSettings::Current();
    if (!library)
    {
        const DWORD error = GetLastError();
        report.Check(CheckId::Loads, false, LoadFailure(error));
        // Nothing was loaded, so the round ends here, without the call and the leftover checks.
        // The caller gets the error code to judge whether the file is a library at all.
        return {RoundEnd::NotLoaded, error};
    }
    report.Check(CheckId::Loads, true, L"it loaded");
    // Taken while the library is still loaded, because the leftover checks below need it after the
    // unload.
    const LibraryImage image = LibraryImage::Of(library.Get());

    // GetProcAddress walks the library's export table, which a corrupt file can make it fault on.
    WriteRecord(RecordKind::Stage, L"lookup");
    const libcall::TextFunction getMyText = libcall::FindTextFunction(library.Get());
    report.Check(CheckId::ExportFound, getMyText != nullptr,
                 L"an export named \"" + std::wstring(libcall::ExportName) + L"\"",
                 getMyText != nullptr ? L"it" : MissingExport(library.Get()));
    // Without the export only the call and its checks are skipped. The library is still unloaded
    // and searched for leftovers, since its DllMain has run.
    if (getMyText != nullptr)
    {
        WriteRecord(RecordKind::Stage, L"call");
        CallAndCheck(getMyText, text, steps.program, steps, threadSteps, report);
        CheckInputUnchanged(text, input.text, report);
        CheckReleases(report);
        CheckNoQuitPosted(report);
    }

    // A separate snapshot right before the unload keeps changes made during the unload apart from
    // earlier ones.
    steps.beforeUnload = runtime::FloatingPointState::Current();
    threadSteps.beforeUnload = ThreadSettings::Current();
    WriteRecord(RecordKind::Stage, L"unload");
    // From here on getMyText points into unloaded code and must not be called.
    library.Reset();
    steps.afterUnload = runtime::FloatingPointState::Current();
    threadSteps.afterUnload = ThreadSettings::Current();
    // Restored only after the last snapshot, or the library's changes would be hidden, and before
    // the checks below, so that they run under the program's own settings.
    steps.program.Restore();
    threadSteps.program.Restore();
    CheckUnloaded(libraryPath, report);
    CheckBlocksReleased(blocksBefore, report);

    WriteRecord(RecordKind::Stage, L"leftovers");
    CheckFloatingPoint(steps, report);
    CheckThreadSettings(threadSteps, report);
    CheckThreadsLeft(threadsBefore, image, report);
    WriteRecord(RecordKind::Stage, L"probe");
    CheckHandlersLeft(image, report);
    CheckFilterLeft(filterBefore, image, report);
    // Completed says only that the export was there and the round came to its end. Failed checks,
    // even a fault in the call, are found in the report instead.
    return {getMyText != nullptr ? RoundEnd::Completed : RoundEnd::NoExport};
}

} // namespace korvane::tools
