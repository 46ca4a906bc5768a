#include "tools/KorvaneCheck/CheckRound.h"

#include "libcall/LibraryContract.h"
#include "libcall/LibraryLoad.h"
#include "libcall/TextFunctionCall.h"
#include "runtime/Errors.h"
#include "runtime/FloatingPointState.h"
#include "runtime/HandleOwner.h"
#include "runtime/MemoryManager.h"
#include "runtime/SystemError.h"
#include "tools/KorvaneCheck/AnswerChecks.h"
#include "tools/KorvaneCheck/CheckInputs.h"
#include "tools/KorvaneCheck/ConsoleText.h"
#include "tools/KorvaneCheck/ExportNames.h"
#include "tools/KorvaneCheck/GuardedInput.h"
#include "tools/KorvaneCheck/Report.h"

#include <windows.h>

namespace korvane::tools
{
namespace
{

std::wstring LoadFailure(DWORD error)
{
    std::wstring text = runtime::SystemErrorText(error);
    if (error == ERROR_MOD_NOT_FOUND)
        text += L" (a library it imports is neither beside it nor in the system folder)";
    else if (error == ERROR_DLL_INIT_FAILED)
        text += L" (its DllMain returned FALSE)";
    return text + L"; Korvane would show \"" + libcall::LibraryNotFoundText + L"\"";
}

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
void ReportEscape(const runtime::Error& escaped, bool pastInputEnd, Report& report)
{
    std::wstring found = L"\"" + OneLine(escaped.Message()) + L"\"";
    if (pastInputEnd)
        found += L" (it read past the input's closing NUL)";
    report.Check(false, L"no fault", ExpectedReturn, found + L" (Korvane shows this message in a box)");
}

// Calls GetMyText as Korvane does and checks whatever comes back.
void CallAndCheck(libcall::TextFunction getMyText, const GuardedInput& input,
                  const runtime::FloatingPointState& programSettings, Report& report)
{
    const wchar_t* answer = nullptr;
    try
    {
        answer = libcall::CallTextFunction(getMyText, input.Pointer(), programSettings);
    }
    catch (const runtime::LibraryFault& fault)
    {
        const auto& touched = fault.Record().accessedAddress;
        ReportEscape(fault, touched && input.IsGuardPage(*touched), report);
        return;
    }
    catch (const runtime::Error& escaped)
    {
        ReportEscape(escaped, false, report);
        return;
    }
    report.Check(true, L"no fault", ExpectedReturn, L"it returned");
    CheckAnswer(answer, report);
}

void CheckInputUnchanged(const GuardedInput& input, const std::wstring& text, Report& report)
{
    const auto change = input.FirstChange();
    std::wstring found = L"it unchanged";
    if (change)
    {
        found = (*change == text.size() ? L"its closing NUL" : L"code unit " + std::to_wstring(*change)) +
                L" changed from " + CodeUnit(input.OriginalAt(*change)) + L" to " + CodeUnit(input.UnitAt(*change));
    }
    report.Check(!change, L"input unchanged", L"the input as it was (it is the program's, read-only)", found);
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

RoundResult CheckRound(const std::wstring& libraryPath, const CheckInput& input, Report& report)
{
    const GuardedInput text(input.text);
    const std::size_t blocksBefore = runtime::LiveBlockCount();
    // Taken before the load, as Korvane takes them: a library may change them in its DllMain.
    const runtime::FloatingPointState programSettings = runtime::FloatingPointState::Current();
    const runtime::RestoreOnExit restoreAtEnd(programSettings);

    runtime::ModuleOwner library = libcall::LoadLibraryQuietly(libraryPath.c_str(), LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!library)
    {
        const DWORD error = GetLastError();
        report.Check(false, L"loads", L"the library to load", LoadFailure(error));
        return {RoundEnd::NotLoaded, error};
    }
    report.Check(true, L"loads", L"the library to load", L"it loaded");

    const libcall::TextFunction getMyText = libcall::FindTextFunction(library.Get());
    report.Check(getMyText != nullptr, L"export", L"an export named \"" + std::wstring(libcall::ExportName) + L"\"",
                 getMyText != nullptr ? L"it" : MissingExport(library.Get()));
    if (getMyText != nullptr)
    {
        CallAndCheck(getMyText, text, programSettings, report);
        CheckInputUnchanged(text, input.text, report);
    }

    library.Reset();
    CheckUnloaded(libraryPath, report);
    CheckBlocksReleased(blocksBefore, report);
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
