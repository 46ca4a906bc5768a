#include "tools/KorvaneCheck/child/RoundObserver.h"

#include "runtime/errors/Errors.h"
#include "runtime/guard/FaultGuard.h"
#include "tools/KorvaneCheck/checks/AnswerChecks.h"
#include "tools/KorvaneCheck/checks/CallChecks.h"
#include "tools/KorvaneCheck/checks/LoadChecks.h"
#include "tools/KorvaneCheck/checks/UnloadChecks.h"
#include "tools/KorvaneCheck/shared/CheckReport.h"
#include "tools/KorvaneCheck/shared/Records.h"

#include <chrono>

namespace korvane::tools
{

Stage StageOf(libcall::SessionStep step) noexcept
{
    switch (step)
    {
    case libcall::SessionStep::Load:
        return Stage::Load;
    case libcall::SessionStep::Lookup:
        return Stage::Lookup;
    case libcall::SessionStep::Call:
        return Stage::Call;
    case libcall::SessionStep::Release:
        return Stage::Release;
    case libcall::SessionStep::Unload:
        return Stage::Unload;
    }
    return Stage::Every;
}

void RoundObserver::StepStarted(libcall::SessionStep step)
{
    if (step == libcall::SessionStep::Load)
        loadStarted_ = std::chrono::steady_clock::now();
    if (step == libcall::SessionStep::Call)
    {
        called_ = true;
        writes_.emplace(input_);
        releases_.emplace(input_.Pointer());
        if (failing_.which != AllocationFailure::Which::None)
            failingAllocations_.emplace(failing_);
    }
    if (step == libcall::SessionStep::Unload && called_)
    {
        CheckInputUnchanged(input_, text_, report_);
        CheckReleases(report_);
    }
    WriteStage(StageOf(step));
}

void RoundObserver::Loaded(HMODULE library, DWORD error)
{
    CheckLoaded(library, error, report_);
    if (library == nullptr)
        return;
    image_ = LibraryImage::Of(library);
    // The performance counter, not the tick count: under Wine the tick count moves in steps, and a
    // 400 ms DllMain was measured at 385 ms by it.
    const auto took = std::chrono::steady_clock::now() - loadStarted_;
    CheckLoadTime(static_cast<unsigned long long>(std::chrono::ceil<std::chrono::milliseconds>(took).count()), report_);
}

void RoundObserver::LookedUp(HMODULE library, libcall::TextFunction found)
{
    CheckExportFound(library, found, report_);
}

void RoundObserver::StateSeen(libcall::StatePoint point, const libcall::CallerState& state)
{
    states_.Keep(point, state);
}

void RoundObserver::CallEnded(const runtime::GuardedOutcome& outcome)
{
    writes_.reset();
    releases_.reset();
    if (dump_ && dump_->Written())
        report_.Remark(L"A minidump of the process as the fault left GetMyText: " + dump_->Path());
    if (failingAllocations_)
    {
        failingAllocations_.reset();
        CheckAllocationFailureHandled(outcome, failing_, report_);
        return;
    }
    if (!outcome.escaped)
    {
        CheckReturned(report_);
        return;
    }
    try
    {
        std::rethrow_exception(outcome.escaped);
    }
    catch (const runtime::Error& escaped)
    {
        CheckEscaped(escaped, input_, report_);
    }
}

void RoundObserver::AnswerTaken(const libcall::AnswerBlock& answer)
{
    CheckAnswerTaken(answer, report_);
}

void RoundObserver::AnswerRefused(const runtime::InvalidPointer& refused)
{
    CheckAnswerRefused(refused, report_);
}

void RoundObserver::Unloaded(bool stillLoaded)
{
    CheckUnloaded(stillLoaded, report_);
}

} // namespace korvane::tools
