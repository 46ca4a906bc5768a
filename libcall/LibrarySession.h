#pragma once
// One press of Korvane's button, as one session that owns it from start to end: the library's search,
// its load, the look-up of GetMyText, the call under the fault guard, the take-over, copy and release
// of the answer's block, the unload, and the caller's state read before and put back after, so that
// nothing of the library outlives it. The program runs it through GetTextFromLibrary; the checker runs
// the same session with an observer.

#include "libcall/SessionObserver.h"
#include "libcall/LibraryFile.h"

#include <string>

#include <windows.h>

namespace korvane::libcall
{

enum class SessionEnd
{
    Answered,  // `answer` holds the copy of GetMyText's answer (empty for a null answer)
    NotLoaded, // the library could not be loaded: `loadError` says why
    NoExport,  // the library has no GetMyText
};

struct SessionResult
{
    SessionEnd end = SessionEnd::Answered;
    std::wstring answer;
    DWORD loadError = 0;
};

class LibrarySession
{
  public:
    explicit LibrarySession(LibraryFile file, SessionObserver* observer = nullptr) noexcept
        : file_(std::move(file)), observer_(observer)
    {
    }

    // Runs the session with `input`, a NUL-terminated text that the library may read during the call.
    // A fault or C++ exception that leaves GetMyText, and an answer that is not one of the memory
    // manager's blocks (InvalidPointer), are thrown after the library has been unloaded and everything
    // it left has been undone.
    SessionResult Run(const wchar_t* input);

  private:
    class Steps;

    LibraryFile file_;
    SessionObserver* observer_;
};

} // namespace korvane::libcall
