// The loader's functions: a library that looks a system function up by name at run time gets the
// session's own, as one that imports it does; the DLLs it loads are written down, to be freed if it
// does not free them; a LoadLibrary or FreeLibrary inside its DllMain, where the loader's lock is
// held, is said; and a system DLL with window functions that it loads, finds or looks a function up in
// has the session read the windows first (WindowBaseline.h).

#include "libcall/watch/ActiveRegistrations.h"
#include "libcall/watch/Interposed.h"
#include "libcall/watch/SystemModules.h"
#include "runtime/win32/ModuleName.h"

#include <array>
#include <atomic>
#include <string>
#include <type_traits>

#include <windows.h>

#include <winternl.h>

namespace korvane::libcall
{
namespace
{

// The library has `module` in hand, found or loaded (`system`: known to be a system module): a system
// module with window functions may change the windows from now on, so they are read as they still are.
// Called from the library's code, where nothing may be thrown: without the memory to read them, they
// are not read.
void Reached(HMODULE module, bool system = false) noexcept
{
    try
    {
        if (module == nullptr || (!system && !IsSystemModule(module)))
            return;
        if (const auto registrations = ActiveRegistrations(); registrations && CanReachWindows(module))
            registrations->Windows().Take();
    }
    catch (...)
    {
    }
}

// What a look-up of a system module's function hands the library: the session's own where it watches
// the function (by ordinal, the address tells which it is).
void* Looked(HMODULE module, const char* name, void* found) noexcept
{
    if (found == nullptr || !IsSystemModule(module))
        return found;
    Reached(module, true);
    void* const own = name != nullptr ? InterposeFor(name, found) : InterposeAt(nullptr, found);
    return own != nullptr ? own : found;
}

FARPROC WINAPI OwnGetProcAddress(HMODULE module, LPCSTR name)
{
    const FARPROC found = GetProcAddress(module, name);
    return reinterpret_cast<FARPROC>(
        Looked(module, IS_INTRESOURCE(name) ? nullptr : name, reinterpret_cast<void*>(found)));
}

// ntdll's look-up, which GetProcAddress is built on, for a library that asks it directly. The program
// does not import it: the system's is kept as the library's import or look-up found it.
std::atomic<void*> systemGetProcedureAddress{nullptr};
using GetProcedureAddressFunction = LONG(NTAPI*)(HMODULE, const ANSI_STRING*, ULONG, void**);

LONG NTAPI OwnLdrGetProcedureAddress(HMODULE module, const ANSI_STRING* name, ULONG ordinal, void** address)
{
    const auto system = reinterpret_cast<GetProcedureAddressFunction>(systemGetProcedureAddress.load());
    const LONG status = system(module, name, ordinal, address);
    if (status < 0 || address == nullptr)
        return status;
    if (name == nullptr || name->Buffer == nullptr)
        *address = Looked(module, nullptr, *address);
    else
        *address = Looked(module, std::string(name->Buffer, name->Length).c_str(), *address);
    return status;
}

bool InDllMain(const Registrations& registrations)
{
    return GetCurrentThreadId() == registrations.SessionThread() && registrations.Phase() != LibraryPhase::Call;
}

std::wstring InWhichDllMain(const Registrations& registrations)
{
    return registrations.Phase() == LibraryPhase::Load ? L" in its DllMain at the load"
                                                       : L" in its DllMain at the unload";
}

template <typename Char> std::wstring Named(const Char* name)
{
    if (name == nullptr)
        return L"NULL";
    std::wstring text = L"\"";
    for (; *name != 0; ++name)
        text += static_cast<wchar_t>(static_cast<std::make_unsigned_t<Char>>(*name));
    return text + L"\"";
}

// Loads `name` with `load`: a load inside the library's DllMain that mapped a module (and so ran its
// DllMain under the loader's lock) is said, a reference to a module already there is harmless; and the
// reference is one the library owes, unless it loaded itself (which keeps it loaded: the checker says
// so otherwise).
template <typename Char, typename Load> HMODULE Loaded(const Char* name, const wchar_t* function, Load load)
{
    const auto registrations = ActiveRegistrations();
    if (!registrations)
        return load();
    const unsigned long changesBefore = registrations->LoaderChanges();
    const HMODULE module = load();
    Reached(module);
    if (InDllMain(*registrations) && registrations->LoaderChanges() != changesBefore)
        registrations->Saw(LeftoverKind::LoaderCall, [&] {
            return std::wstring(function) + L"(" + Named(name) + L")" + InWhichDllMain(*registrations);
        });
    if (module != nullptr && module != registrations->Library())
        registrations->Add(LeftoverKind::ModuleLoaded, reinterpret_cast<std::uintptr_t>(module), 0, 0,
                           registrations->Describes() ? runtime::ModuleFileName(module) : std::wstring());
    return module;
}

HMODULE WINAPI OwnLoadLibraryW(LPCWSTR name)
{
    return Loaded(name, L"LoadLibraryW", [&] { return LoadLibraryW(name); });
}

HMODULE WINAPI OwnLoadLibraryA(LPCSTR name)
{
    return Loaded(name, L"LoadLibraryA", [&] { return LoadLibraryA(name); });
}

HMODULE WINAPI OwnLoadLibraryExW(LPCWSTR name, HANDLE file, DWORD flags)
{
    return Loaded(name, L"LoadLibraryExW", [&] { return LoadLibraryExW(name, file, flags); });
}

HMODULE WINAPI OwnLoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags)
{
    return Loaded(name, L"LoadLibraryExA", [&] { return LoadLibraryExA(name, file, flags); });
}

BOOL WINAPI OwnFreeLibrary(HMODULE module)
{
    const auto registrations = ActiveRegistrations();
    if (!registrations)
        return FreeLibrary(module);
    registrations->End(LeftoverKind::ModuleLoaded, reinterpret_cast<std::uintptr_t>(module));
    // The name first: the module may be gone afterwards.
    const std::wstring name = registrations->Describes() ? runtime::ModuleFileName(module) : std::wstring();
    const unsigned long changesBefore = registrations->LoaderChanges();
    const BOOL freed = FreeLibrary(module);
    if (InDllMain(*registrations) && registrations->LoaderChanges() != changesBefore)
        registrations->Saw(LeftoverKind::LoaderCall,
                           [&] { return L"FreeLibrary(" + name + L")" + InWhichDllMain(*registrations); });
    return freed;
}

HMODULE WINAPI OwnGetModuleHandleW(LPCWSTR name)
{
    const HMODULE module = GetModuleHandleW(name);
    if (name != nullptr)
        Reached(module);
    return module;
}

HMODULE WINAPI OwnGetModuleHandleA(LPCSTR name)
{
    const HMODULE module = GetModuleHandleA(name);
    if (name != nullptr)
        Reached(module);
    return module;
}

BOOL WINAPI OwnGetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module)
{
    const BOOL found = GetModuleHandleExW(flags, name, module);
    if (found && name != nullptr && module != nullptr)
        Reached(*module);
    return found;
}

BOOL WINAPI OwnGetModuleHandleExA(DWORD flags, LPCSTR name, HMODULE* module)
{
    const BOOL found = GetModuleHandleExA(flags, name, module);
    if (found && name != nullptr && module != nullptr)
        Reached(*module);
    return found;
}

const std::array loaderCalls{
    InterposedFunction{"FreeLibrary", Own(&OwnFreeLibrary)},
    InterposedFunction{"GetModuleHandleA", Own(&OwnGetModuleHandleA)},
    InterposedFunction{"GetModuleHandleExA", Own(&OwnGetModuleHandleExA)},
    InterposedFunction{"GetModuleHandleExW", Own(&OwnGetModuleHandleExW)},
    InterposedFunction{"GetModuleHandleW", Own(&OwnGetModuleHandleW)},
    InterposedFunction{"GetProcAddress", Own(&OwnGetProcAddress)},
    InterposedFunction{"LoadLibraryA", Own(&OwnLoadLibraryA)},
    InterposedFunction{"LoadLibraryExA", Own(&OwnLoadLibraryExA)},
    InterposedFunction{"LoadLibraryExW", Own(&OwnLoadLibraryExW)},
    InterposedFunction{"LdrGetProcedureAddress", Own(&OwnLdrGetProcedureAddress), &systemGetProcedureAddress},
    InterposedFunction{"LoadLibraryW", Own(&OwnLoadLibraryW)},
};

} // namespace

std::span<const InterposedFunction> LoaderCalls()
{
    return loaderCalls;
}

} // namespace korvane::libcall
