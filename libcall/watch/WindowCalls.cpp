// The window manager's functions that leave something behind: windows and their classes, timers,
// hooks, and the callbacks of messages sent on their way.

#include "libcall/watch/ActiveRegistrations.h"
#include "libcall/watch/Interposed.h"

#include <array>
#include <string>
#include <type_traits>

namespace korvane::libcall
{
namespace
{

HWND WINAPI OwnCreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width,
                               int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter)
{
    const HWND window =
        CreateWindowExW(exStyle, className, title, style, x, y, width, height, parent, menu, instance, parameter);
    if (const auto registrations = ActiveRegistrations(); registrations && window != nullptr)
        registrations->Add(LeftoverKind::Window, Address(window));
    return window;
}

HWND WINAPI OwnCreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width,
                               int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID parameter)
{
    const HWND window =
        CreateWindowExA(exStyle, className, title, style, x, y, width, height, parent, menu, instance, parameter);
    if (const auto registrations = ActiveRegistrations(); registrations && window != nullptr)
        registrations->Add(LeftoverKind::Window, Address(window));
    return window;
}

// A class's name as a person reads it: "\"Name\"", or its atom when it was registered by one.
template <typename Char> std::wstring ClassName(const Char* name)
{
    if (IS_INTRESOURCE(name))
        return L"#" + std::to_wstring(reinterpret_cast<std::uintptr_t>(name));
    std::wstring text = L"\"";
    for (; *name != 0; ++name)
        text += static_cast<wchar_t>(static_cast<std::make_unsigned_t<Char>>(*name));
    return text + L"\"";
}

template <typename Class, typename Register> ATOM ClassRegistered(const Class* windowClass, Register registerClass)
{
    const ATOM atom = registerClass(windowClass);
    if (const auto registrations = ActiveRegistrations(); registrations && atom != 0)
        registrations->Add(LeftoverKind::WindowClass, atom, Address(windowClass->hInstance),
                           CodeAddress(windowClass->lpfnWndProc),
                           registrations->Describes() ? ClassName(windowClass->lpszClassName) : std::wstring());
    return atom;
}

ATOM WINAPI OwnRegisterClassW(const WNDCLASSW* windowClass)
{
    return ClassRegistered(windowClass, &RegisterClassW);
}

ATOM WINAPI OwnRegisterClassA(const WNDCLASSA* windowClass)
{
    return ClassRegistered(windowClass, &RegisterClassA);
}

ATOM WINAPI OwnRegisterClassExW(const WNDCLASSEXW* windowClass)
{
    return ClassRegistered(windowClass, &RegisterClassExW);
}

ATOM WINAPI OwnRegisterClassExA(const WNDCLASSEXA* windowClass)
{
    return ClassRegistered(windowClass, &RegisterClassExA);
}

// A class the session has unregistered already stays unregistered; the library's own attempt at its
// unload then succeeds, as it would have.
template <typename Char, typename Info, typename GetInfo, typename Unregister>
BOOL Unregistered(const Char* name, HINSTANCE instance, GetInfo getInfo, Unregister unregister)
{
    const auto registrations = ActiveRegistrations();
    if (!registrations)
        return unregister(name, instance);
    Info info{};
    info.cbSize = sizeof info;
    const ATOM atom = static_cast<ATOM>(getInfo(instance, name, &info));
    const auto ending = registrations->End(LeftoverKind::WindowClass, atom, Address(instance));
    if (ending.known && ending.before == Registrations::Fate::EndedBySession)
        return TRUE;
    return unregister(name, instance);
}

BOOL WINAPI OwnUnregisterClassW(LPCWSTR name, HINSTANCE instance)
{
    return Unregistered<wchar_t, WNDCLASSEXW>(name, instance, &GetClassInfoExW, &UnregisterClassW);
}

BOOL WINAPI OwnUnregisterClassA(LPCSTR name, HINSTANCE instance)
{
    return Unregistered<char, WNDCLASSEXA>(name, instance, &GetClassInfoExA, &UnregisterClassA);
}

void TimerSet(UINT_PTR made, HWND window, UINT_PTR id, TIMERPROC procedure)
{
    if (const auto registrations = ActiveRegistrations(); registrations && made != 0)
        registrations->Add(LeftoverKind::ThreadTimer, Address(window), window != nullptr ? id : made,
                           CodeAddress(procedure));
}

UINT_PTR WINAPI OwnSetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure)
{
    const UINT_PTR made = SetTimer(window, id, elapse, procedure);
    TimerSet(made, window, id, procedure);
    return made;
}

UINT_PTR WINAPI OwnSetCoalescableTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC procedure, ULONG delay)
{
    const UINT_PTR made = SetCoalescableTimer(window, id, elapse, procedure, delay);
    TimerSet(made, window, id, procedure);
    return made;
}

BOOL WINAPI OwnKillTimer(HWND window, UINT_PTR id)
{
    if (const auto registrations = ActiveRegistrations())
    {
        const auto ending = registrations->End(LeftoverKind::ThreadTimer, Address(window), id);
        if (ending.known && ending.before == Registrations::Fate::EndedBySession)
            return TRUE;
    }
    return KillTimer(window, id);
}

// Whether `thread` runs in this process.
bool IsOurThread(DWORD thread)
{
    const HANDLE handle = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, thread);
    if (handle == nullptr)
        return false;
    const bool ours = GetProcessIdOfThread(handle) == GetCurrentProcessId();
    CloseHandle(handle);
    return ours;
}

// A hook set with the library's module makes the system load the library again to call the hook
// (Wine does, for a hook on a thread of the same process), and keep it loaded: the session sets the
// hook without it, on the program's own threads, where a module is not needed. A hook on every
// thread of the desktop is kept to the thread that asked for it: a library of Korvane's has no
// business in other programs.
template <typename Set> HHOOK HookSet(int kind, HOOKPROC procedure, HINSTANCE module, DWORD thread, Set set)
{
    const auto registrations = ActiveRegistrations();
    if (!registrations)
        return set(kind, procedure, module, thread);
    if (module != nullptr && registrations->IsLibraryAddress(Address(module)) && (thread == 0 || IsOurThread(thread)))
    {
        module = nullptr;
        if (thread == 0)
            thread = GetCurrentThreadId();
    }
    const HHOOK hook = set(kind, procedure, module, thread);
    if (hook != nullptr)
        registrations->Add(LeftoverKind::WindowHook, Address(hook), static_cast<std::uintptr_t>(kind),
                           CodeAddress(procedure));
    return hook;
}

HHOOK WINAPI OwnSetWindowsHookExW(int kind, HOOKPROC procedure, HINSTANCE module, DWORD thread)
{
    return HookSet(kind, procedure, module, thread, &SetWindowsHookExW);
}

HHOOK WINAPI OwnSetWindowsHookExA(int kind, HOOKPROC procedure, HINSTANCE module, DWORD thread)
{
    return HookSet(kind, procedure, module, thread, &SetWindowsHookExA);
}

// The old way of setting a hook: on the calling thread, with no module. It is SetWindowsHookEx for it,
// so that the hook is known by its handle.
HHOOK WINAPI OwnSetWindowsHookW(int kind, HOOKPROC procedure)
{
    return HookSet(kind, procedure, nullptr, GetCurrentThreadId(), &SetWindowsHookExW);
}

HHOOK WINAPI OwnSetWindowsHookA(int kind, HOOKPROC procedure)
{
    return HookSet(kind, procedure, nullptr, GetCurrentThreadId(), &SetWindowsHookExA);
}

BOOL WINAPI OwnUnhookWindowsHookEx(HHOOK hook)
{
    if (const auto registrations = ActiveRegistrations())
    {
        const auto ending = registrations->End(LeftoverKind::WindowHook, Address(hook));
        if (ending.known && ending.before == Registrations::Fate::EndedBySession)
            return TRUE;
    }
    return UnhookWindowsHookEx(hook);
}

// The old way of removing one: by its kind and procedure, as it was set.
BOOL WINAPI OwnUnhookWindowsHook(int kind, HOOKPROC procedure)
{
    if (const auto registrations = ActiveRegistrations())
        if (const std::uintptr_t hook = registrations->OpenHandleOf(
                LeftoverKind::WindowHook, static_cast<std::uintptr_t>(kind), CodeAddress(procedure)))
            return OwnUnhookWindowsHookEx(reinterpret_cast<HHOOK>(hook));
    return UnhookWindowsHook(kind, procedure);
}

HWINEVENTHOOK WINAPI OwnSetWinEventHook(DWORD eventMin, DWORD eventMax, HMODULE module, WINEVENTPROC procedure,
                                        DWORD process, DWORD thread, DWORD flags)
{
    const HWINEVENTHOOK hook = SetWinEventHook(eventMin, eventMax, module, procedure, process, thread, flags);
    if (const auto registrations = ActiveRegistrations(); registrations && hook != nullptr)
        registrations->Add(LeftoverKind::WinEventHook, Address(hook), eventMin, CodeAddress(procedure));
    return hook;
}

BOOL WINAPI OwnUnhookWinEvent(HWINEVENTHOOK hook)
{
    if (const auto registrations = ActiveRegistrations())
    {
        const auto ending = registrations->End(LeftoverKind::WinEventHook, Address(hook));
        if (ending.known && ending.before == Registrations::Fate::EndedBySession)
            return TRUE;
    }
    return UnhookWinEvent(hook);
}

// The reply to a message sent with a callback comes whenever the receiver answers, long after the
// library may be gone: it reaches the library only through its gate. The record is the reply's own.
struct SentMessageReply
{
    SharedGate gate;
    std::weak_ptr<Registrations> registrations;
    SENDASYNCPROC callback;
    ULONG_PTR context;
};

VOID CALLBACK ReplyTrampoline(HWND window, UINT message, ULONG_PTR context, LRESULT result)
{
    const std::unique_ptr<SentMessageReply> reply(reinterpret_cast<SentMessageReply*>(context));
    if (const auto registrations = reply->registrations.lock())
        registrations->Finished(LeftoverKind::PendingReply, context);
    if (const GateEntry entry(*reply->gate); entry)
        reply->callback(window, message, reply->context, result);
}

template <typename Send>
BOOL SentWithCallback(HWND window, UINT message, WPARAM wParam, LPARAM lParam, SENDASYNCPROC callback,
                      ULONG_PTR context, Send send)
{
    const auto registrations = ActiveRegistrations();
    if (!registrations || callback == nullptr)
        return send(window, message, wParam, lParam, callback, context);
    auto reply =
        std::make_unique<SentMessageReply>(SentMessageReply{registrations->Gate(), registrations, callback, context});
    const auto record = reinterpret_cast<ULONG_PTR>(reply.get());
    // Written down before it is sent: to a window of this thread the reply comes at once.
    registrations->Add(LeftoverKind::PendingReply, record, Address(window), CodeAddress(callback));
    const BOOL sent = send(window, message, wParam, lParam, &ReplyTrampoline, record);
    if (sent)
        (void)reply.release(); // the reply's now; ReplyTrampoline frees it
    else
        registrations->Finished(LeftoverKind::PendingReply, record);
    return sent;
}

BOOL WINAPI OwnSendMessageCallbackW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, SENDASYNCPROC callback,
                                    ULONG_PTR context)
{
    return SentWithCallback(window, message, wParam, lParam, callback, context, &SendMessageCallbackW);
}

BOOL WINAPI OwnSendMessageCallbackA(HWND window, UINT message, WPARAM wParam, LPARAM lParam, SENDASYNCPROC callback,
                                    ULONG_PTR context)
{
    return SentWithCallback(window, message, wParam, lParam, callback, context, &SendMessageCallbackA);
}

const std::array windowCalls{
    InterposedFunction{"CreateWindowExA", Own(&OwnCreateWindowExA)},
    InterposedFunction{"CreateWindowExW", Own(&OwnCreateWindowExW)},
    InterposedFunction{"KillTimer", Own(&OwnKillTimer)},
    InterposedFunction{"RegisterClassA", Own(&OwnRegisterClassA)},
    InterposedFunction{"RegisterClassExA", Own(&OwnRegisterClassExA)},
    InterposedFunction{"RegisterClassExW", Own(&OwnRegisterClassExW)},
    InterposedFunction{"RegisterClassW", Own(&OwnRegisterClassW)},
    InterposedFunction{"SendMessageCallbackA", Own(&OwnSendMessageCallbackA)},
    InterposedFunction{"SendMessageCallbackW", Own(&OwnSendMessageCallbackW)},
    InterposedFunction{"SetCoalescableTimer", Own(&OwnSetCoalescableTimer)},
    InterposedFunction{"SetTimer", Own(&OwnSetTimer)},
    InterposedFunction{"SetWinEventHook", Own(&OwnSetWinEventHook)},
    InterposedFunction{"SetWindowsHookA", Own(&OwnSetWindowsHookA)},
    InterposedFunction{"SetWindowsHookExA", Own(&OwnSetWindowsHookExA)},
    InterposedFunction{"SetWindowsHookExW", Own(&OwnSetWindowsHookExW)},
    InterposedFunction{"SetWindowsHookW", Own(&OwnSetWindowsHookW)},
    InterposedFunction{"UnhookWinEvent", Own(&OwnUnhookWinEvent)},
    InterposedFunction{"UnhookWindowsHook", Own(&OwnUnhookWindowsHook)},
    InterposedFunction{"UnhookWindowsHookEx", Own(&OwnUnhookWindowsHookEx)},
    InterposedFunction{"UnregisterClassA", Own(&OwnUnregisterClassA)},
    InterposedFunction{"UnregisterClassW", Own(&OwnUnregisterClassW)},
};

} // namespace

std::span<const InterposedFunction> WindowCalls()
{
    return windowCalls;
}

} // namespace korvane::libcall
