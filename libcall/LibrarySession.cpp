#include "libcall/LibrarySession.h"

#include "libcall/AnswerBlock.h"
#include "libcall/LibraryLoad.h"
#include "libcall/TextFunctionLookup.h"
#include "libcall/watch/LibraryWatch.h"
#include "runtime/errors/Errors.h"
#include "runtime/guard/FaultGuard.h"
#include "runtime/win32/ModuleName.h"

#include <exception>

namespace korvane::libcall
{

std::wstring_view StepName(SessionStep step) noexcept
{
    switch (step)
    {
    case SessionStep::Load:
        return L"load";
    case SessionStep::Lookup:
        return L"lookup";
    case SessionStep::Call:
        return L"call";
    case SessionStep::Release:
        return L"release";
    case SessionStep::Unload:
        return L"unload";
    }
    return L"?";
}

// The session's steps with what they share: the observer (when there is one) and the caller's state
// as it was before the load.
class LibrarySession::Steps
{
  public:
    Steps(SessionObserver* observer, const CallerState& before) noexcept : observer_(observer), before_(before) {}

    void Start(SessionStep step) const
    {
        if (observer_ != nullptr)
            observer_->StepStarted(step);
    }

    void See(StatePoint point) const
    {
        if (observer_ != nullptr)
            observer_->StateSeen(point, CallerState::Capture());
    }

    // Calls GetMyText and takes its answer over; what went wrong comes back to be thrown once the
    // library is gone.
    std::exception_ptr CallAndTakeAnswer(TextFunction getMyText, const wchar_t* input, std::wstring& answer) const
    {
        Start(SessionStep::Call);
        See(StatePoint::CallEntry);
        const runtime::GuardedOutcome outcome =
            runtime::CallGuarded(reinterpret_cast<FARPROC>(reinterpret_cast<void*>(getMyText)), input,
                                 before_.floatingPoint, observer_ != nullptr ? observer_->Witness() : nullptr);
        if (observer_ != nullptr)
        {
            CallerState left = CallerState::Capture();
            left.floatingPoint = outcome.floatingPointLeft;
            left.thread.Set(DpiAwarenessSetting(outcome.awarenessLeft));
            observer_->StateSeen(StatePoint::CallLeft, left);
            observer_->CallEnded(outcome);
        }
        if (outcome.escaped)
            return outcome.escaped;
        Start(SessionStep::Release);
        try
        {
            // Copy, then release (leaving this scope), then unload (back in Run).
            const AnswerBlock block = AnswerBlock::TakeOver(static_cast<const wchar_t*>(outcome.answer), getMyText);
            if (observer_ != nullptr)
                observer_->AnswerTaken(block);
            answer = block.Text();
        }
        catch (const runtime::InvalidPointer& refused)
        {
            if (observer_ != nullptr)
                observer_->AnswerRefused(refused);
            return std::current_exception();
        }
        return {};
    }

    // Unloads the library, unless a callback of its is still running elsewhere: then its code stays.
    // Whatever it left is ended before its code goes.
    void Unload(runtime::ModuleOwner& library, LibraryWatch& watch) const
    {
        watch.EnterPhase(LibraryPhase::Unload);
        See(StatePoint::BeforeUnload);
        Start(SessionStep::Unload);
        if (watch.BeforeUnload())
            library.Reset();
        else
            (void)library.Release();
        const bool stillLoaded = watch.AfterUnload();
        See(StatePoint::AfterUnload);
        if (observer_ == nullptr)
            return;
        for (const Leftover& leftover : watch.Leftovers())
            observer_->LeftoverUndone(leftover);
        observer_->Unloaded(stillLoaded);
    }

  private:
    SessionObserver* observer_;
    const CallerState& before_;
};

namespace
{

// Puts the caller's state back, as it was before the load, however the session ends: the library's
// DllMain may change it at the unload too.
class CallerStateKeeper
{
  public:
    explicit CallerStateKeeper(const CallerState& before) noexcept : before_(before) {}
    ~CallerStateKeeper()
    {
        try
        {
            before_.RestoreWhereChanged(CallerState::Capture());
        }
        catch (...)
        {
            before_.floatingPoint.Restore(); // no memory to read the rest with: the one that matters most
        }
    }
    CallerStateKeeper(const CallerStateKeeper&) = delete;
    CallerStateKeeper& operator=(const CallerStateKeeper&) = delete;

  private:
    const CallerState& before_;
};

} // namespace

SessionResult LibrarySession::Run(const wchar_t* input)
{
    // Read before the load: a library may change the caller's state in its DllMain too.
    const CallerState before = CallerState::Capture();
    const CallerStateKeeper keeper(before);
    const Steps steps(observer_, before);
    if (observer_ != nullptr)
        observer_->StateSeen(StatePoint::BeforeLoad, before);
    // Watching from before the load: the library's DllMain runs inside it.
    LibraryWatch watch(observer_ != nullptr && observer_->WantsDescriptions());

    steps.Start(SessionStep::Load);
    runtime::ModuleOwner library = LoadLibraryQuietly(file_.name.c_str(), file_.loadFlags);
    const DWORD loadError = library ? ERROR_SUCCESS : GetLastError();
    if (observer_ != nullptr)
        observer_->Loaded(library.Get(), loadError);
    if (!library)
    {
        // Its DllMain may have run and failed, and left things behind that the loader's unload did not
        // end: their callbacks come through the gate, which closes now.
        watch.BeforeUnload();
        watch.AfterUnload();
        return {SessionEnd::NotLoaded, {}, loadError};
    }
    watch.Loaded(library.Get());
    steps.See(StatePoint::AfterLoad);

    SessionResult result;
    std::exception_ptr failure;
    try
    {
        // GetProcAddress walks the library's export table, which a corrupt file can make it fault on.
        steps.Start(SessionStep::Lookup);
        const TextFunction getMyText = FindTextFunction(library.Get());
        if (observer_ != nullptr)
            observer_->LookedUp(library.Get(), getMyText);
        if (getMyText == nullptr)
            result.end = SessionEnd::NoExport;
        else
        {
            watch.EnterPhase(LibraryPhase::Call);
            failure = steps.CallAndTakeAnswer(getMyText, input, result.answer);
            // What it queued to this thread runs while the library is wholly there.
            if (std::exception_ptr queued = watch.AfterCall(); !failure)
                failure = queued;
        }
    }
    catch (...)
    {
        failure = std::current_exception();
    }

    steps.Unload(library, watch);
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

} // namespace korvane::libcall
