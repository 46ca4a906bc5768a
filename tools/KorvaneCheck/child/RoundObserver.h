#pragma once
// The checks of one round, made as the session takes its steps: it tells the observer what it loaded,
// found, called and took over, and this makes the checks of each step from that. What can only be
// seen once the session is over (the caller's state step by step, what the library left) is kept for
// the round to check at its end.

#include "libcall/SessionObserver.h"
#include "tools/KorvaneCheck/checks/Leftovers.h"
#include "tools/KorvaneCheck/checks/StepStates.h"
#include "tools/KorvaneCheck/checks/GuardedInput.h"
#include "tools/KorvaneCheck/checks/FailingAllocations.h"
#include "tools/KorvaneCheck/checks/ReleaseWatch.h"
#include "tools/KorvaneCheck/child/FaultDump.h"
#include "tools/KorvaneCheck/shared/Stage.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace korvane::tools
{

class CheckReport;

// The stage a step of the session is, for the records.
Stage StageOf(libcall::SessionStep step) noexcept;

class RoundObserver final : public libcall::SessionObserver
{
  public:
    // `failing` names the calls of KorvaneAlloc that fail during GetMyText (none in an ordinary round);
    // `dumpPath` where a minidump of a fault that leaves it goes (empty: none is written).
    RoundObserver(const GuardedInput& input, const std::wstring& text, const AllocationFailure& failing,
                  const std::wstring& dumpPath, CheckReport& report)
        : input_(input), text_(text), failing_(failing), report_(report)
    {
        if (!dumpPath.empty())
            dump_.emplace(dumpPath);
    }

    void StepStarted(libcall::SessionStep step) override;
    void Loaded(HMODULE library, DWORD error) override;
    void LookedUp(HMODULE library, libcall::TextFunction found) override;
    void StateSeen(libcall::StatePoint point, const libcall::CallerState& state) override;
    runtime::FaultWitness* Witness() noexcept override { return dump_ ? &*dump_ : nullptr; }
    void CallEnded(const runtime::GuardedOutcome& outcome) override;
    void AnswerTaken(const libcall::AnswerBlock& answer) override;
    void AnswerRefused(const runtime::InvalidPointer& refused) override;
    void LeftoverUndone(const libcall::Leftover& leftover) override { leftovers_.push_back(leftover); }
    void Unloaded(bool stillLoaded) override;

    const StepStates& States() const noexcept { return states_; }
    const LibraryImage& Image() const noexcept { return image_; }
    const std::vector<libcall::Leftover>& Leftovers() const noexcept { return leftovers_; }

  private:
    const GuardedInput& input_;
    const std::wstring& text_;
    const AllocationFailure failing_;
    CheckReport& report_;
    StepStates states_;
    LibraryImage image_;
    std::vector<libcall::Leftover> leftovers_;
    bool called_ = false;
    std::chrono::steady_clock::time_point loadStarted_;
    // Only while GetMyText runs: what it writes to its input, and what it hands to KorvaneFree.
    std::optional<InputWriteWatch> writes_;
    std::optional<ReleaseWatch> releases_;
    std::optional<FailingAllocations> failingAllocations_;
    std::optional<FaultDump> dump_;
};

} // namespace korvane::tools
