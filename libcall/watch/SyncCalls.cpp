// Synchronisation a library can get wrong around its unload: a critical section left initialised in its
// own memory (its debugging information stays in the process's list of critical sections when that
// memory is gone), an SRW lock of its own still held when it goes, and a wait for a thread inside its DllMain (the
// thread needs the loader's lock, which DllMain holds, to end: the wait can deadlock).

#include "libcall/watch/ActiveRegistrations.h"
#include "libcall/watch/Interposed.h"

#include <array>
#include <string>

#include <windows.h>

namespace korvane::libcall
{
namespace
{

void Initialized(CRITICAL_SECTION* section)
{
    if (const auto registrations = ActiveRegistrations();
        registrations && registrations->IsLibraryAddress(Address(section)))
        registrations->Add(LeftoverKind::CriticalSection, Address(section));
}

VOID WINAPI OwnInitializeCriticalSection(LPCRITICAL_SECTION section)
{
    InitializeCriticalSection(section);
    Initialized(section);
}

BOOL WINAPI OwnInitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spins)
{
    const BOOL done = InitializeCriticalSectionAndSpinCount(section, spins);
    if (done)
        Initialized(section);
    return done;
}

BOOL WINAPI OwnInitializeCriticalSectionEx(LPCRITICAL_SECTION section, DWORD spins, DWORD flags)
{
    const BOOL done = InitializeCriticalSectionEx(section, spins, flags);
    if (done)
        Initialized(section);
    return done;
}

VOID WINAPI OwnDeleteCriticalSection(LPCRITICAL_SECTION section)
{
    if (const auto registrations = ActiveRegistrations())
        registrations->End(LeftoverKind::CriticalSection, Address(section));
    DeleteCriticalSection(section);
}

void Acquired(SRWLOCK* lock)
{
    if (const auto registrations = ActiveRegistrations())
        registrations->LockAcquired(Address(lock));
}

void Released(SRWLOCK* lock)
{
    if (const auto registrations = ActiveRegistrations())
        registrations->LockReleased(Address(lock));
}

VOID WINAPI OwnAcquireSRWLockExclusive(PSRWLOCK lock)
{
    AcquireSRWLockExclusive(lock);
    Acquired(lock);
}

VOID WINAPI OwnAcquireSRWLockShared(PSRWLOCK lock)
{
    AcquireSRWLockShared(lock);
    Acquired(lock);
}

BOOLEAN WINAPI OwnTryAcquireSRWLockExclusive(PSRWLOCK lock)
{
    const BOOLEAN acquired = TryAcquireSRWLockExclusive(lock);
    if (acquired)
        Acquired(lock);
    return acquired;
}

BOOLEAN WINAPI OwnTryAcquireSRWLockShared(PSRWLOCK lock)
{
    const BOOLEAN acquired = TryAcquireSRWLockShared(lock);
    if (acquired)
        Acquired(lock);
    return acquired;
}

// Struck off before the release: another thread may take the lock at once.
VOID WINAPI OwnReleaseSRWLockExclusive(PSRWLOCK lock)
{
    Released(lock);
    ReleaseSRWLockExclusive(lock);
}

VOID WINAPI OwnReleaseSRWLockShared(PSRWLOCK lock)
{
    Released(lock);
    ReleaseSRWLockShared(lock);
}

// Says a wait inside the library's DllMain on the session's thread that waits for a thread.
void Waiting(const HANDLE* handles, DWORD count, const wchar_t* function)
{
    const auto registrations = ActiveRegistrations();
    if (!registrations || GetCurrentThreadId() != registrations->SessionThread() ||
        registrations->Phase() == LibraryPhase::Call)
        return;
    for (DWORD i = 0; i < count; ++i)
        if (GetThreadId(handles[i]) != 0)
        {
            registrations->Saw(LeftoverKind::ThreadWait, [&] {
                return std::wstring(function) + L" for a thread" +
                       (registrations->Phase() == LibraryPhase::Load ? L" in its DllMain at the load"
                                                                     : L" in its DllMain at the unload");
            });
            return;
        }
}

DWORD WINAPI OwnWaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    Waiting(&handle, 1, L"WaitForSingleObject");
    return WaitForSingleObject(handle, milliseconds);
}

DWORD WINAPI OwnWaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL alertable)
{
    Waiting(&handle, 1, L"WaitForSingleObjectEx");
    return WaitForSingleObjectEx(handle, milliseconds, alertable);
}

DWORD WINAPI OwnWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL all, DWORD milliseconds)
{
    Waiting(handles, count, L"WaitForMultipleObjects");
    return WaitForMultipleObjects(count, handles, all, milliseconds);
}

DWORD WINAPI OwnWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, BOOL all, DWORD milliseconds,
                                         BOOL alertable)
{
    Waiting(handles, count, L"WaitForMultipleObjectsEx");
    return WaitForMultipleObjectsEx(count, handles, all, milliseconds, alertable);
}

DWORD WINAPI OwnMsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL all, DWORD milliseconds, DWORD wake)
{
    Waiting(handles, count, L"MsgWaitForMultipleObjects");
    return MsgWaitForMultipleObjects(count, handles, all, milliseconds, wake);
}

DWORD WINAPI OwnMsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wake,
                                            DWORD flags)
{
    Waiting(handles, count, L"MsgWaitForMultipleObjectsEx");
    return MsgWaitForMultipleObjectsEx(count, handles, milliseconds, wake, flags);
}

const std::array syncCalls{
    InterposedFunction{"AcquireSRWLockExclusive", Own(&OwnAcquireSRWLockExclusive)},
    InterposedFunction{"AcquireSRWLockShared", Own(&OwnAcquireSRWLockShared)},
    InterposedFunction{"DeleteCriticalSection", Own(&OwnDeleteCriticalSection)},
    InterposedFunction{"InitializeCriticalSection", Own(&OwnInitializeCriticalSection)},
    InterposedFunction{"InitializeCriticalSectionAndSpinCount", Own(&OwnInitializeCriticalSectionAndSpinCount)},
    InterposedFunction{"InitializeCriticalSectionEx", Own(&OwnInitializeCriticalSectionEx)},
    InterposedFunction{"MsgWaitForMultipleObjects", Own(&OwnMsgWaitForMultipleObjects)},
    InterposedFunction{"MsgWaitForMultipleObjectsEx", Own(&OwnMsgWaitForMultipleObjectsEx)},
    InterposedFunction{"ReleaseSRWLockExclusive", Own(&OwnReleaseSRWLockExclusive)},
    InterposedFunction{"ReleaseSRWLockShared", Own(&OwnReleaseSRWLockShared)},
    InterposedFunction{"TryAcquireSRWLockExclusive", Own(&OwnTryAcquireSRWLockExclusive)},
    InterposedFunction{"TryAcquireSRWLockShared", Own(&OwnTryAcquireSRWLockShared)},
    InterposedFunction{"WaitForMultipleObjects", Own(&OwnWaitForMultipleObjects)},
    InterposedFunction{"WaitForMultipleObjectsEx", Own(&OwnWaitForMultipleObjectsEx)},
    InterposedFunction{"WaitForSingleObject", Own(&OwnWaitForSingleObject)},
    InterposedFunction{"WaitForSingleObjectEx", Own(&OwnWaitForSingleObjectEx)},
};

} // namespace

std::span<const InterposedFunction> SyncCalls()
{
    return syncCalls;
}

} // namespace korvane::libcall
