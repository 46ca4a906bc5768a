#include "tools/KorvaneCheck/child/CheckRound.h"

#include "libcall/LibrarySession.h"
#include "runtime/errors/Errors.h"
#include "runtime/memory/MemoryManager.h"
#include "tools/KorvaneCheck/checks/CallerState.h"
#include "tools/KorvaneCheck/checks/FloatingPointCheck.h"
#include "tools/KorvaneCheck/checks/Leftovers.h"
#include "tools/KorvaneCheck/checks/UnloadChecks.h"
#include "tools/KorvaneCheck/child/GuardedInput.h"
#include "tools/KorvaneCheck/child/RoundObserver.h"
#include "tools/KorvaneCheck/shared/CheckInputs.h"
#include "tools/KorvaneCheck/shared/Records.h"
#include "tools/KorvaneCheck/shared/Report.h"

namespace korvane::tools
{

RoundResult CheckRound(const std::wstring& libraryPath, const CheckInput& input, Report& report)
{
    const GuardedInput text(input.text);
    const std::size_t blocksBefore = runtime::LiveBlockCount();
    const std::vector<DWORD> threadsBefore = ThreadIds();
    TakeProgramThreadSettings();

    RoundObserver observer(text, input.text, report);
    libcall::SessionResult result;
    try
    {
        result = libcall::LibrarySession(libcall::LibraryFile::AtPath(libraryPath), &observer).Run(text.Pointer());
    }
    catch (const runtime::Error&)
    {
        // Reported as the session went: a fault or exception of GetMyText, or a refused answer.
    }
    if (result.end == libcall::SessionEnd::NotLoaded)
        return {RoundEnd::NotLoaded, result.loadError};
    CheckBlocksReleased(blocksBefore, report);

    WriteStage(L"leftovers");
    CheckFloatingPoint(observer.States(), report);
    CheckThreadSettings(observer.States(), report);
    CheckThreadsLeft(threadsBefore, observer.Image(), report);
    WriteStage(L"probe");
    CheckHandlersLeft(observer.Image(), report);
    CheckFilterLeft(observer.States(), observer.Image(), report);
    return {result.end == libcall::SessionEnd::NoExport ? RoundEnd::NoExport : RoundEnd::Completed};
}

} // namespace korvane::tools
