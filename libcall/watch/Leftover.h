#pragma once
// What a library left behind that could call into it once it is gone, or that belongs to the program,
// as the session found it and undid it.

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane::libcall
{

// What the library was doing when it made something: its DllMain at the load, GetMyText, or its
// DllMain at the unload.
enum class LibraryPhase
{
    Load,
    Call,
    Unload,
};

enum class LeftoverKind
{
    WindowProcedure, // a window procedure of one of the program's windows replaced
    ClassProcedure,  // the procedure of a window class the program's windows use replaced
    Window,          // a window of the library's on the program's thread
    WindowClass,     // a window class the library registered
    WindowDisabled,  // one of the program's windows enabled or disabled
    MouseCapture,    // the mouse captured
    ThreadTimer,     // SetTimer
    WaitableTimer,   // SetWaitableTimer(Ex) with a completion routine
    WindowHook,      // SetWindowsHookEx
    WinEventHook,    // SetWinEventHook
    PoolTimer,       // CreateThreadpoolTimer
    PoolWork,        // CreateThreadpoolWork
    PoolWait,        // CreateThreadpoolWait
    QueueTimer,      // CreateTimerQueueTimer
    TimerQueue,      // CreateTimerQueue
    RegisteredWait,  // RegisterWaitForSingleObject
    RunningCallback, // a callback of the library's still running on another thread at the unload
    QueuedCall,      // QueueUserAPC: a call queued to a thread, not run yet
    PendingReply,    // SendMessageCallback: the reply's callback, not called yet
    FlsSlot,         // FlsAlloc
    TlsSlot,         // TlsAlloc
    CtrlHandler,     // SetConsoleCtrlHandler
    Console,         // AllocConsole, AttachConsole
    ComApartment,    // CoInitialize(Ex), OleInitialize without their uninitialisation
    UiLanguage,      // SetThreadUILanguage, which some systems accept without showing it
    ThreadPriority,  // SetThreadPriority on the caller's thread
    ThreadAffinity,  // SetThreadAffinityMask on the caller's thread
    ModuleLoaded,    // LoadLibrary of another DLL, never freed
    CriticalSection, // InitializeCriticalSection on memory of the library's, never deleted
    SrwLock,         // an SRW lock in the library's memory, still held at the unload (seen, nothing to undo)
    LoaderCall,      // LoadLibrary or FreeLibrary inside the library's DllMain (seen, nothing to undo)
    ThreadWait,      // a wait for a thread inside the library's DllMain (seen, nothing to undo)
    DllDirectory,    // AddDllDirectory
};

struct Leftover
{
    LeftoverKind kind;
    LibraryPhase madeIn;
    std::wstring what;          // for a person: "a thread timer (id 32767, every 100 ms)"
    std::uintptr_t address = 0; // the procedure or callback, where there is one
    bool undone = true;         // false for what was only seen, with nothing to undo
};

// "load", "call", "unload".
std::wstring_view PhaseName(LibraryPhase phase) noexcept;

} // namespace korvane::libcall
