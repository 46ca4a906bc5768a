#pragma once
// What a library asked of the system during one session that lives on after the call: timers, hooks,
// windows and classes, thread-pool objects, slots, console handlers, COM on the caller's thread,
// library directories. The session's interposed functions (Interposed.h) write it down as the library
// makes each and strike it off as the library ends it; the session ends what is left before the
// library's code goes, and says so. The session thread's windows as they were before the library
// could reach them are kept here too, for the same functions to read them when it first could.

#include "libcall/watch/CallbackGate.h"
#include "libcall/watch/Leftover.h"
#include "libcall/watch/WindowBaseline.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <windows.h>

namespace korvane::libcall
{

// A callback of the library that the system calls through one of the session's trampolines: what it
// must call, and the gate it asks first. Its address is what the system hands the trampoline.
struct CallbackRecord
{
    SharedGate gate;
    void* callback = nullptr; // the library's function
    void* context = nullptr;  // what the library asked to be handed
    void* object = nullptr;   // the pool object, timer or wait the system made for it
    void* owner = nullptr;    // a timer's queue, or the cleanup group of a pool object; null for none
    // The library has ended the object: a callback that still comes due does not reach it.
    std::atomic<bool> ended{false};
    // No callback can come through this record any more: the object is gone and its callbacks done.
    std::atomic<bool> settled{false};
    // An event the library asked to have set once the object's callbacks are done.
    HANDLE completion = nullptr;
};

class Registrations
{
  public:
    // What became of a registration.
    enum class Fate
    {
        Open,            // still there
        EndedByLibrary,  // the library ended it itself
        EndingDeferred,  // the library ended it from inside its own callback; the session ends it for real
        EndedBySession,  // the session ended it, before the library's code went
        LibraryCameLate, // the session ended it, and then the library's DllMain at the unload tried to as well
    };

    struct Entry
    {
        LeftoverKind kind;
        LibraryPhase madeIn;
        Fate fate = Fate::Open;
        std::uintptr_t handle = 0;   // the timer's window, the hook, the class's atom, the slot, the object
        std::uintptr_t detail = 0;   // the timer's id, the hook's kind, the class's module, the record
        std::uintptr_t callback = 0; // the library's procedure or callback
        std::wstring description;    // its name as it was made, then what it was, for an observer
    };

    Registrations(DWORD sessionThread, bool describe);
    ~Registrations();
    Registrations(const Registrations&) = delete;
    Registrations& operator=(const Registrations&) = delete;

    DWORD SessionThread() const noexcept { return sessionThread_; }
    WindowBaseline& Windows() noexcept { return windows_; }
    const SharedGate& Gate() const noexcept { return gate_; }
    LibraryPhase Phase() const noexcept;
    void EnterPhase(LibraryPhase phase) noexcept;

    // The modules the library brought into the process during the session, itself first.
    void AddModule(HMODULE module);
    bool IsLibraryAddress(std::uintptr_t address) const noexcept;
    // The library itself, the first of its modules (null before it is mapped).
    HMODULE Library() const noexcept;
    // Every module mapped or unmapped in the process while the session stands counts one: a call that
    // changes the count made the loader run DllMains.
    void LoaderChanged() noexcept { loaderChanges_.fetch_add(1, std::memory_order_relaxed); }
    unsigned long LoaderChanges() const noexcept { return loaderChanges_.load(std::memory_order_relaxed); }
    // The module and offset of a library address ("mySampleLibrary.dll+0x1A20"), or the address.
    std::wstring Whereabouts(std::uintptr_t address) const;

    // `name` says more of it where that is known as it is made (a class's name).
    void Add(LeftoverKind kind, std::uintptr_t handle, std::uintptr_t detail = 0, std::uintptr_t callback = 0,
             std::wstring name = {});
    // The library ends what it made: the entry's fate as it was before (nothing when the session knows
    // of no such entry), and the entry now ended (or its ending deferred).
    struct Ending
    {
        bool known = false;
        Fate before = Fate::Open;
    };
    Ending End(LeftoverKind kind, std::uintptr_t handle, std::uintptr_t detail = 0, bool deferred = false);

    // A setting of the session's thread that the library changed from `before` to `now`: one entry holds
    // the setting as the session found it, and ends when the library puts that back.
    void SettingChanged(LeftoverKind kind, std::uintptr_t before, std::uintptr_t now);

    // A callback the system calls once has been called: the library's own doing, unless the session
    // made it come (an entry it ended stays so).
    void Finished(LeftoverKind kind, std::uintptr_t handle);

    // The handle of the newest entry of `kind` still open with `detail` and `callback`, or 0: what the
    // library ends by what it made it with rather than by its handle (UnhookWindowsHook).
    std::uintptr_t OpenHandleOf(LeftoverKind kind, std::uintptr_t detail, std::uintptr_t callback) const;

    // A callback record that lives as long as these registrations.
    CallbackRecord* NewRecord(void* callback, void* context);
    // The pool object, timer or wait registered with `object`, and its record; null for none.
    CallbackRecord* RecordOf(LeftoverKind kind, void* object) const;
    // The library ended a cleanup group's members or a timer queue's timers (`owner`) all at once;
    // `waited` when their callbacks are done.
    void EndMembersOf(void* owner, bool waited);

    // The entries of `kinds` still open (or whose ending was deferred), for the session to end; each
    // is marked ended by the session.
    template <typename Each> void EndEach(std::initializer_list<LeftoverKind> kinds, Each each);

    // COM on the session's thread: how many initialisations the library has not undone, by OLE's
    // functions and by COM's.
    void ComInitialized(bool ole);
    void ComUninitialized(bool ole);
    int OpenComInitializations(bool ole) const noexcept;

    // SRW locks in the library's memory, held and let go of by the library's code; those still held
    // when the library goes are said (there is no undoing them: whoever waits for one waits for ever).
    void LockAcquired(std::uintptr_t lock);
    void LockReleased(std::uintptr_t lock);
    std::vector<std::uintptr_t> LocksHeld() const;

    // What the session ended, for an observer, in the order it was made.
    std::vector<Leftover> Leftovers() const;
    bool Describes() const noexcept { return describe_; }
    void Describe(Entry& entry, std::wstring what);
    void AddUndone(Leftover leftover);
    // Something the library did that is not to be undone but to be said (when describing): a LoadLibrary
    // inside its DllMain, say. `what` is asked for only then.
    template <typename What> void Saw(LeftoverKind kind, What what)
    {
        if (describe_)
            AddUndone({kind, Phase(), what(), 0, false});
    }

  private:
    struct Module
    {
        std::uintptr_t base;
        std::size_t size;
        std::wstring name;
    };

    const DWORD sessionThread_;
    const bool describe_;
    const SharedGate gate_;
    WindowBaseline windows_;
    mutable std::mutex lock_;
    LibraryPhase phase_ = LibraryPhase::Load;
    std::vector<Module> modules_;
    std::atomic<unsigned long> loaderChanges_{0};
    std::deque<Entry> entries_; // a deque: an entry stays where it is while more are added
    std::vector<std::unique_ptr<CallbackRecord>> records_;
    std::vector<Leftover> undone_; // found by comparison rather than registered (windows' procedures)
    // Each SRW lock of the library's held now, with how many hold it: a lock taken and let go of a
    // million times is one entry for as long as it is held.
    std::vector<std::pair<std::uintptr_t, unsigned>> locksHeld_;
};

template <typename Each> void Registrations::EndEach(std::initializer_list<LeftoverKind> kinds, Each each)
{
    std::vector<Entry*> toEnd;
    {
        const std::lock_guard hold(lock_);
        for (Entry& entry : entries_)
            for (const LeftoverKind kind : kinds)
                if (entry.kind == kind && (entry.fate == Fate::Open || entry.fate == Fate::EndingDeferred))
                {
                    // A deferred ending is the library's own: the session only carries it out.
                    entry.fate = entry.fate == Fate::EndingDeferred ? Fate::EndedByLibrary : Fate::EndedBySession;
                    toEnd.push_back(&entry);
                }
    }
    // Outside the lock: ending something may call back into an interposed function.
    for (Entry* entry : toEnd)
        each(*entry);
}

} // namespace korvane::libcall
