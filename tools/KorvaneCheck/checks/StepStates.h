#pragma once
// The caller's state as an observed session read it at each of its points, for the checks that compare
// what each step of the press found with what it left.

#include "libcall/SessionObserver.h"
#include "libcall/state/CallerState.h"

#include <array>
#include <optional>

namespace korvane::tools
{

class StepStates
{
  public:
    void Keep(libcall::StatePoint point, const libcall::CallerState& state)
    {
        states_[static_cast<std::size_t>(point)] = state;
    }

    // The state read at `point`; nothing when the session did not get that far.
    const libcall::CallerState* At(libcall::StatePoint point) const noexcept
    {
        const auto& state = states_[static_cast<std::size_t>(point)];
        return state ? &*state : nullptr;
    }

    // Each step that could leave the state changed, by the points it lies between, and who ran then.
    struct Span
    {
        libcall::StatePoint from;
        libcall::StatePoint to;
        const wchar_t* who;
    };
    static constexpr std::array<Span, 3> Spans{
        Span{libcall::StatePoint::BeforeLoad, libcall::StatePoint::AfterLoad, L"its DllMain at the load"},
        Span{libcall::StatePoint::CallEntry, libcall::StatePoint::CallLeft, L"GetMyText"},
        Span{libcall::StatePoint::BeforeUnload, libcall::StatePoint::AfterUnload, L"its DllMain at the unload"},
    };

  private:
    std::array<std::optional<libcall::CallerState>, 6> states_;
};

} // namespace korvane::tools
