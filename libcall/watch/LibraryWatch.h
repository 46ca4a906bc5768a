#pragma once
// Everything a session does so that nothing of a library outlives it. From before the load it watches
// the library (and what the library brings along): each module mapped during the session has its calls
// to the interposed system functions (Interposed.h) redirected before its DllMain runs, so that what
// it makes is written down (Registrations.h); the program's windows are read too, once the library
// could reach them (WindowBaseline.h). Before the unload it
// runs what the library queued to the thread, undoes COM, stops every callback of the library's at its
// gate and ends its pool objects. When the loader unloads the library, after its DllMain has had its
// chance to clean up and before its code goes, it ends and puts back whatever is left. Once it is gone,
// a call into where it lay is caught (runtime/guard/LateCallGuard.h).

#include "libcall/watch/Leftover.h"
#include "libcall/watch/ThreadWindows.h"

#include <exception>
#include <memory>
#include <optional>
#include <vector>

#include <windows.h>

namespace korvane::libcall
{

class ActiveRegistrationsScope;
class Registrations;

class LibraryWatch
{
  public:
    // `describe`: an observer wants to read what was undone, in words and by the step that left it.
    explicit LibraryWatch(bool describe);
    ~LibraryWatch();
    LibraryWatch(const LibraryWatch&) = delete;
    LibraryWatch& operator=(const LibraryWatch&) = delete;

    // The library the session loaded, once LoadLibrary returned it.
    void Loaded(HMODULE library);
    void EnterPhase(LibraryPhase phase);

    // Once GetMyText has returned, while the library is wholly there: runs what it queued to the
    // thread (a fault there comes back, to be thrown once the library is gone), and undoes COM.
    std::exception_ptr AfterCall();

    // Just before FreeLibrary: no callback of the library's runs from now on; those running on other
    // threads are waited for, its pool objects ended. False when one is still running after a while:
    // then the library's code must stay where it is, and the session does not unload it.
    bool BeforeUnload();

    // Once FreeLibrary has returned: whether the library is still in the process. If it is, what it
    // left is ended now, since its code is still there.
    bool AfterUnload();

    // What the session ended or put back, in the order it was made.
    std::vector<Leftover> Leftovers() const;

  private:
    struct Notification;

    void OnLoaded(void* base, const wchar_t* path);
    void OnUnloading(void* base);
    void UndoWhatIsLeft();
    // LeftoverUndo.cpp: the windows, and what the library registered.
    void UndoWindows();
    // COM left initialised on the session's thread: uninitialised once for each initialisation.
    void UndoCom();
    void UndoRegistrations();
    // Which step changed what `before` had, or made a window (when describing).
    LibraryPhase ClassChangedIn(const ThreadWindows& before, ATOM atom) const;
    // The step that made `window`, one of the thread's windows now.
    LibraryPhase WindowMadeIn(HWND window) const;
    LibraryPhase WindowChangedIn(const ThreadWindows& before, HWND window,
                                 bool (*changed)(const ThreadWindows::Window& before,
                                                 const ThreadWindows::Window& now)) const;

    const bool describe_;
    const DWORD thread_;
    std::shared_ptr<Registrations> registrations_;
    std::unique_ptr<ActiveRegistrationsScope> active_;
    std::unique_ptr<Notification> notification_;
    std::optional<ThreadWindows> afterLoad_; // read when describing, to tell which step changed a window
    std::optional<ThreadWindows> afterCall_;
    HANDLE standardHandles_[3];
    HMODULE library_ = nullptr;
    bool undone_ = false;
    bool libraryUnloaded_ = false;
};

} // namespace korvane::libcall
