/*
 * korvane_plugin_cxx.h - for a library in C++ that uses the standard library (std::wstring, containers,
 * exceptions it throws and catches itself). Include it instead of korvane_plugin.h in one or more of
 * the library's files, and link the C++ run time statically (korvane_add_plugin does; on a command line,
 * -static).
 *
 * Korvane loads and unloads the library at every call, and GCC's C++ library (libstdc++), linked in
 * statically, keeps two things that nothing gives back at an unload:
 *  - a pool of about 73 KiB that it sets aside at every load for exceptions thrown when memory runs
 *    out: 73 KiB lost per call. The release below gives it back when the library is unloaded, through
 *    the function GCC's C++ library offers leak checkers for that pool.
 *  - each thread's exception state, which GCC keeps in emulated thread-local storage: at the first
 *    throw after every load that takes a TLS slot and, with the win32 thread model, a semaphore, and
 *    neither is ever freed. 1 handle per call, and after about a thousand calls the process has no TLS
 *    slot left and ends. This header defines the two functions through which the C++ library finds
 *    that state (__cxa_get_globals, __cxa_get_globals_fast) on a TLS slot of the library's own, which
 *    the unload frees with every thread's state; GCC's own are then not linked in.
 * Both are given back by a destructor function (__attribute__((destructor))), which the run time calls
 * at DLL_PROCESS_DETACH after the library's static objects are gone. Not a static object with a
 * destructor: Clang guards the set-up of such an inline object with the C++ library's lock, which makes
 * a handle of its own at every load.
 *
 * With the posix thread model of the mingw-w64 GCC, its threads library (winpthreads) is linked in too,
 * and keeps 2 handles and about 800 bytes per load once the C++ library has set up its locales or
 * streams: use the win32 thread model (the kit's toolchain files take it where it is installed).
 * Keep no thread_local variables: with GCC they are emulated the same way. Other C++ libraries
 * (Microsoft's, LLVM's libc++) keep neither: there this header adds nothing to korvane_plugin.h.
 */
#ifndef KORVANE_PLUGIN_CXX_H
#define KORVANE_PLUGIN_CXX_H

#include <korvane_plugin.h>

#include <cstddef> /* defines __GLIBCXX__ when the C++ library is GCC's */

#if defined(__GLIBCXX__)
#include <cxxabi.h>
#include <exception>

namespace __gnu_cxx
{
void __freeres() noexcept;
}

namespace __cxxabiv1
{
// A thread's exception state, as GCC's C++ library lays it out on x64 (only it reads the fields).
struct __cxa_eh_globals
{
    void* caughtExceptions;
    unsigned int uncaughtExceptions;
};
} // namespace __cxxabiv1

namespace korvane::plugin
{
// Every thread's exception state, each found through a TLS slot of the library's own and all given back
// at the unload, with the slot and the pool of GCC's C++ library.
class CxxRunTime
{
  public:
    constexpr CxxRunTime() = default;
    CxxRunTime(const CxxRunTime&) = delete;
    CxxRunTime& operator=(const CxxRunTime&) = delete;
    CxxRunTime(CxxRunTime&&) = delete;
    CxxRunTime& operator=(CxxRunTime&&) = delete;
    ~CxxRunTime() = default;

    // Gives back every thread's state, the slot and the pool; once is enough, and more is harmless.
    void Release() noexcept
    {
        AcquireSRWLockExclusive(&lock_);
        while (states_ != nullptr)
        {
            ThreadState* const next = states_->next;
            HeapFree(GetProcessHeap(), 0, states_);
            states_ = next;
        }
        if (slot_ != TLS_OUT_OF_INDEXES)
            TlsFree(slot_);
        slot_ = TLS_OUT_OF_INDEXES;
        released_ = true;
        ReleaseSRWLockExclusive(&lock_);
        __gnu_cxx::__freeres();
    }

    // The calling thread's state, made at its first use. Keeps the thread's last error: the TLS
    // functions reset it, and a throw must not.
    __cxxabiv1::__cxa_eh_globals* ForThisThread() noexcept
    {
        const DWORD lastError = GetLastError();
        __cxxabiv1::__cxa_eh_globals* const globals = Find();
        SetLastError(lastError);
        return globals;
    }

  private:
    struct ThreadState
    {
        __cxxabiv1::__cxa_eh_globals globals;
        ThreadState* next;
    };

    __cxxabiv1::__cxa_eh_globals* Find() noexcept
    {
        AcquireSRWLockShared(&lock_);
        const bool released = released_;
        const DWORD slot = slot_;
        ReleaseSRWLockShared(&lock_);
        // A static object destroyed after this one that still throws: the rest of the unload runs on
        // one thread.
        if (released)
            return &afterRelease_;
        if (slot != TLS_OUT_OF_INDEXES)
        {
            if (void* const state = TlsGetValue(slot))
                return &static_cast<ThreadState*>(state)->globals;
        }
        return Add();
    }

    __cxxabiv1::__cxa_eh_globals* Add() noexcept
    {
        void* const memory = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(ThreadState));
        AcquireSRWLockExclusive(&lock_);
        if (slot_ == TLS_OUT_OF_INDEXES)
            slot_ = TlsAlloc();
        if (memory == nullptr || slot_ == TLS_OUT_OF_INDEXES || !TlsSetValue(slot_, memory))
            std::terminate(); // as GCC's own does when it cannot have the state
        auto* const state = static_cast<ThreadState*>(memory);
        state->next = states_;
        states_ = state;
        ReleaseSRWLockExclusive(&lock_);
        return &state->globals;
    }

    SRWLOCK lock_ = SRWLOCK_INIT;
    DWORD slot_ = TLS_OUT_OF_INDEXES;
    ThreadState* states_ = nullptr;
    bool released_ = false;
    __cxxabiv1::__cxa_eh_globals afterRelease_{};
};

// Constant-initialized, so it serves exceptions thrown by static constructors too, and needs no set-up
// at the load; one object however many files include this header.
inline CxxRunTime cxxRunTime;

// Each file that includes this header adds a call of it to the unload's list; the first releases.
[[gnu::destructor, gnu::used]] inline void ReleaseCxxRunTime() noexcept
{
    cxxRunTime.Release();
}
} // namespace korvane::plugin

// Emitted in every file that includes this header ("used"), merged into one by the linker, and found
// before GCC's C++ library is searched, so that its own versions are not linked in.
extern "C" inline __attribute__((used)) __cxxabiv1::__cxa_eh_globals* __cxa_get_globals() noexcept
{
    return korvane::plugin::cxxRunTime.ForThisThread();
}

extern "C" inline __attribute__((used)) __cxxabiv1::__cxa_eh_globals* __cxa_get_globals_fast() noexcept
{
    return korvane::plugin::cxxRunTime.ForThisThread();
}
#endif

#endif /* KORVANE_PLUGIN_CXX_H */
