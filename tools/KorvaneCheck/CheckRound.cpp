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
#include "tools/KorvaneCheck/CheckInputs.h"
#include "tools/KorvaneCheck/ConsoleText.h"
#include "tools/KorvaneCheck/ExportNames.h"
#include "tools/KorvaneCheck/GuardedInput.h"
#include "tools/KorvaneCheck/FloatingPointCheck.h"
#include "tools/KorvaneCheck/Leftovers.h"
#include "tools/KorvaneCheck/Records.h"
#include "tools/KorvaneCheck/Report.h"

#include <optional>

namespace korvane::tools
{
namespace
{

std::wstring MissingExport(HMODULE library)
{
    std::wstring found = L"none";
    const auto misses = NearMisses(ExportNames(library));
    if (!misses.empty())
    {
        found += L", but";
        for (const std::wstring& name : misses)
            found += L" \"" + name + L"\"";
        found +=
            L" (the name must be exactly " + std::wstring(libcall::ExportName) + L"; in C++ declare it extern \"C\")";
    }
    return found + L" (Korvane shows \"" + libcall::ExportNotFoundText + L"\")";
}

constexpr std::wstring_view ExpectedReturn = L"GetMyText to return with no fault or exception escaping";

// A fault or exception that left GetMyText, with the message Korvane would show.
void ReportEscape(const runtime::Error& escaped, std::wstring_view why, Report& report)
{
    std::wstring found = L"\"" + OneLine(escaped.Message()) + L"\"";
    if (!why.empty())
        found.append(L" (").append(why).append(L")");
    report.Check(false, L"no fault", ExpectedReturn, found + L" (Korvane shows this message in a box)");
}

// What a fault inside the input's memory says about the library.
std::wstring_view InputFault(const runtime::FaultRecord& record, const GuardedInput& input)
{
    const auto& touched = record.accessedAddress;
    if (!touched)
        return {};
    if (input.IsGuardPage(*touched))
        return L"it read past the input's closing NUL";
    if (record.accessKind == 1u && input.IsTextPage(*touched))
        return L"it wrote to its input, which the checker keeps on read-only pages";
    return {};
}

// Calls GetMyText as Korvane does and checks whatever comes back; `steps` receives the floating-point
// settings as the call found and left them.
void CallAndCheck(libcall::TextFunction getMyText, const GuardedInput& input,
                  const runtime::FloatingPointState& programSettings, FloatingPointSteps& steps, Report& report)
{
    const wchar_t* answer = nullptr;
    steps.called = true;
    steps.callEntry = runtime::FloatingPointState::Current();
    try
    {
        const InputWriteWatch watch(input);
        answer = libcall::CallTextFunction(getMyText, input.Pointer(), programSettings, &steps.callLeft);
    }
    catch (const runtime::LibraryFault& fault)
    {
        ReportEscape(fault, InputFault(fault.Record(), input), report);
        return;
    }
    catch (const runtime::Error& escaped)
    {
        ReportEscape(escaped, {}, report);
        return;
    }
    report.Check(true, L"no fault", ExpectedReturn, L"it returned");
    WriteRecord(RecordKind::Stage, L"release");
    CheckAnswer(answer, getMyText, report);
}

void CheckInputUnchanged(const GuardedInput& input, const std::wstring& text, Report& report)
{
    const std::wstring expected = L"the input as it was (it is the program's, read-only)";
    if (const auto written = InputWriteWatch::FirstWrite())
    {
        const auto unit = input.UnitIndexAt(*written);
        std::wstring where = L"the input's page at " + runtime::AddressText(*written) + L", before the text";
        if (unit)
            where = *unit == text.size() ? L"its closing NUL" : L"code unit " + std::to_wstring(*unit);
        report.Check(false, L"input unchanged", expected,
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
    report.Check(!change, L"input unchanged", expected, found);
}

void CheckUnloaded(const std::wstring& path, Report& report)
{
    const bool gone = GetModuleHandleW(path.c_str()) == nullptr;
    report.Check(gone, L"unloaded", L"GetModuleHandleW on its path to find nothing after FreeLibrary",
                 gone ? L"nothing"
                      : L"it still loaded: it keeps itself loaded (pinned with GetModuleHandleExW and "
                        L"GET_MODULE_HANDLE_EX_FLAG_PIN, or loaded once more by itself), so Korvane cannot "
                        L"unload or replace it");
}

void CheckBlocksReleased(std::size_t blocksBefore, Report& report)
{
    const std::size_t blocksAfter = runtime::LiveBlockCount();
    const std::size_t left = blocksAfter > blocksBefore ? blocksAfter - blocksBefore : 0;
    report.Check(left == 0, L"blocks released",
                 L"no block of the host's memory manager left live but the answer's, which Korvane releases",
                 left == 0 ? L"none left" : std::to_wstring(left) + L" left live that nobody will release");
}

} // namespace

std::wstring LoadFailure(unsigned long error)
{
    std::wstring text = runtime::SystemErrorText(error);
    if (error == ERROR_MOD_NOT_FOUND)
        text += L" (a library it imports is neither beside it nor in the system folder)";
    else if (error == ERROR_DLL_INIT_FAILED)
        text += L" (its DllMain returned FALSE)";
    return text + L"; Korvane would show \"" + libcall::LibraryNotFoundText + L"\"";
}

RoundResult CheckRound(const std::wstring& libraryPath, const CheckInput& input, Report& report)
{
    const GuardedInput text(input.text);
    const std::size_t blocksBefore = runtime::LiveBlockCount();
    const std::vector<DWORD> threadsBefore = ThreadIds();
    FloatingPointSteps steps;
    // Taken before the load, as Korvane takes them: a library may change them in its DllMain.
    steps.program = runtime::FloatingPointState::Current();
    const runtime::RestoreOnExit restoreAtEnd(steps.program);

    WriteRecord(RecordKind::Stage, L"load");
    runtime::ModuleOwner library = libcall::LoadLibraryQuietly(libraryPath.c_str(), KorvaneSearch);
    steps.afterLoad = runtime::FloatingPointState::Current();
    if (!library)
    {
        const DWORD error = GetLastError();
        report.Check(false, L"loads", L"the library to load", LoadFailure(error));
        return {RoundEnd::NotLoaded, error};
    }
    report.Check(true, L"loads", L"the library to load", L"it loaded");
    const LibraryImage image = LibraryImage::Of(library.Get());

    const libcall::TextFunction getMyText = libcall::FindTextFunction(library.Get());
    report.Check(getMyText != nullptr, L"export", L"an export named \"" + std::wstring(libcall::ExportName) + L"\"",
                 getMyText != nullptr ? L"it" : MissingExport(library.Get()));
    if (getMyText != nullptr)
    {
        WriteRecord(RecordKind::Stage, L"call");
        CallAndCheck(getMyText, text, steps.program, steps, report);
        CheckInputUnchanged(text, input.text, report);
    }

    steps.beforeUnload = runtime::FloatingPointState::Current();
    WriteRecord(RecordKind::Stage, L"unload");
    library.Reset();
    steps.afterUnload = runtime::FloatingPointState::Current();
    steps.program.Restore();
    CheckUnloaded(libraryPath, report);
    CheckBlocksReleased(blocksBefore, report);

    WriteRecord(RecordKind::Stage, L"leftovers");
    CheckFloatingPoint(steps, report);
    CheckThreadsLeft(threadsBefore, image, report);
    WriteRecord(RecordKind::Stage, L"probe");
    CheckHandlersLeft(image, report);
    return {getMyText != nullptr ? RoundEnd::Completed : RoundEnd::NoExport};
}

bool IsNoLibrary(unsigned long loadError) noexcept
{
    switch (loadError)
    {
    case ERROR_BAD_EXE_FORMAT:
    case ERROR_BAD_FORMAT:
    case ERROR_INVALID_EXE_SIGNATURE:
    case ERROR_EXE_MARKED_INVALID:
    case ERROR_EXE_MACHINE_TYPE_MISMATCH:
        return true;
    default:
        return false;
    }
}

} // namespace korvane::tools
