#include "libcall/LibrarySession.h"

#include "libcall/AnswerBlock.h"
#include "libcall/LibraryLoad.h"
#include "libcall/TextFunctionLookup.h"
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
        const runtime::GuardedOutcome outcome = runtime::CallGuarded(
            reinterpret_cast<FARPROC>(reinterpret_cast<void*>(getMyText)), input, before_.floatingPoint);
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

    void Unload(runtime::ModuleOwner& library) const
    {
        See(StatePoint::BeforeUnload);
        Start(SessionStep::Unload);
        const std::wstring path = observer_ != nullptr ? runtime::ModulePath(library.Get()) : std::wstring();
        library.Reset();
        See(StatePoint::AfterUnload);
        if (observer_ != nullptr)
            observer_->Unloaded(GetModuleHandleW(path.c_str()) != nullptr);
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

    steps.Start(SessionStep::Load);
    runtime::ModuleOwner library = LoadLibraryQuietly(file_.name.c_str(), file_.loadFlags);
    const DWORD loadError = library ? ERROR_SUCCESS : GetLastError();
    if (observer_ != nullptr)
        observer_->Loaded(library.Get(), loadError);
    if (!library)
        return {SessionEnd::NotLoaded, {}, loadError};
    steps.See(StatePoint::AfterLoad);

    // GetProcAddress walks the library's export table, which a corrupt file can make it fault on.
    steps.Start(SessionStep::Lookup);
    const TextFunction getMyText = FindTextFunction(library.Get());
    if (observer_ != nullptr)
        observer_->LookedUp(library.Get(), getMyText);

    SessionResult result;
    std::exception_ptr failure;
    if (getMyText == nullptr)
        result.end = SessionEnd::NoExport;
    else
        failure = steps.CallAndTakeAnswer(getMyText, input, result.answer);

    steps.Unload(library);
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

} // namespace korvane::libcall
