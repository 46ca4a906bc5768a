#include "libcall/watch/ExportRoutes.h"

#include "libcall/watch/ActiveRegistrations.h"
#include "libcall/watch/Interposed.h"
#include "libcall/watch/SystemModules.h"
#include "runtime/win32/SystemFunction.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <string_view>
#include <vector>

#include <winternl.h>

namespace korvane::libcall
{
namespace
{

// A route's code: it asks RouteToOwn whether the call comes from the library, keeping the caller's
// arguments, then jumps to the session's function or to the system's. It keeps the caller's frame as
// it found it, so the function it jumps to returns to the caller directly.
constexpr std::array<std::uint8_t, 80> RouteCode = {
    0x51,                                        // push rcx
    0x52,                                        // push rdx
    0x41, 0x50,                                  // push r8
    0x41, 0x51,                                  // push r9
    0x48, 0x83, 0xEC, 0x28,                      // sub rsp, 28h: the callee's shadow space, stack aligned
    0x48, 0x8B, 0x4C, 0x24, 0x48,                // mov rcx, [rsp+48h]: the caller's return address
    0x48, 0xBA, 0,    0,    0,    0, 0, 0, 0, 0, // mov rdx, the module's window flag
    0x48, 0xB8, 0,    0,    0,    0, 0, 0, 0, 0, // mov rax, RouteToOwn
    0xFF, 0xD0,                                  // call rax
    0x48, 0x83, 0xC4, 0x28,                      // add rsp, 28h
    0x41, 0x59,                                  // pop r9
    0x41, 0x58,                                  // pop r8
    0x5A,                                        // pop rdx
    0x59,                                        // pop rcx
    0x84, 0xC0,                                  // test al, al
    0x74, 0x06,                                  // jz to the system's
    0xFF, 0x25, 0x07, 0,    0,    0,             // jmp [the session's function]
    0xFF, 0x25, 0x09, 0,    0,    0,             // jmp [the system's function]
    0xCC,                                        //
    0,    0,    0,    0,    0,    0, 0, 0,       // the session's function
    0,    0,    0,    0,    0,    0, 0, 0,       // the system's function
};
constexpr std::size_t WindowFlagAt = 17;
constexpr std::size_t DecideAt = 27;
constexpr std::size_t OwnAt = 64;
constexpr std::size_t SystemAt = 72;
constexpr DWORD RouteCodeLength = 63;
static_assert(RouteCodeLength == OwnAt - 1 && RouteCode[RouteCodeLength] == 0xCC,
              "the jumps' slots where they read them");

// How a route's frame is unwound (its four pushes and the shadow space), for a stack walk that meets it
// while it asks.
constexpr std::array<std::uint8_t, 16> RouteUnwind = {
    0x01, 10,   5, 0, // version 1, a prologue of 10 bytes, 5 codes
    10,   0x42,       // at 10: sub rsp, 28h
    6,    0x90,       // at 6: push r9
    4,    0x80,       // at 4: push r8
    2,    0x20,       // at 2: push rdx
    1,    0x10,       // at 1: push rcx
    0,    0,          // the codes' count kept even
};

// Whether a call that reached a route comes from the library's code, by where it returns to. Taken
// from any thread at any time, the system's included, also while the process exits: it throws nothing
// and, between sessions, touches nothing that the exit destroys.
bool RouteToOwn(std::uintptr_t returnAddress, std::uintptr_t moduleReachesWindows) noexcept
{
    if (!AnySessionRuns())
        return false;
    try
    {
        const auto registrations = ActiveRegistrations();
        if (!registrations || !registrations->IsLibraryAddress(returnAddress))
            return false;
        // The library is about to call a window function of the system's: the windows are read first.
        if (moduleReachesWindows != 0)
            registrations->Windows().Take();
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// The routes of one module, in memory of their own near it, never freed.
struct RouteBlock
{
    std::uintptr_t firstRoute;
    std::size_t routes;
};

struct Routes
{
    std::mutex lock;
    std::atomic<bool> loadedRouted{false};
    std::vector<RouteBlock> blocks;
};

Routes& TheRoutes()
{
    static Routes routes;
    return routes;
}

struct WatchedExport
{
    DWORD* entry; // in the module's table of function offsets
    // The session's function; null for a window change, which goes on to the system's.
    const InterposedFunction* function;
};

// Functions that change the thread's windows without making anything the session writes down: what
// they change is compared with the windows as they were before the library could change any
// (WindowBaseline.h). The library's first call of one through a route has the windows read first.
constexpr const char* WindowChanges[] = {
    "CreateDialogIndirectParamA",
    "CreateDialogIndirectParamW",
    "CreateDialogParamA",
    "CreateDialogParamW",
    "EnableWindow",
    "SetCapture",
    "SetClassLongA",
    "SetClassLongPtrA",
    "SetClassLongPtrW",
    "SetClassLongW",
    "SetWindowLongA",
    "SetWindowLongPtrA",
    "SetWindowLongPtrW",
    "SetWindowLongW",
    "SetWindowSubclass",
};

const IMAGE_NT_HEADERS64& Headers(HMODULE module)
{
    const auto* const base = reinterpret_cast<const BYTE*>(module);
    return *reinterpret_cast<const IMAGE_NT_HEADERS64*>(base +
                                                        reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
}

// The module's exports of interposed functions and window changes by name, looked up in its table of
// names (sorted, as the loader needs it); forwarded ones are left out, the module they lead to has its
// own entry.
std::vector<WatchedExport> WatchedExports(HMODULE module)
{
    auto* const base = reinterpret_cast<BYTE*>(module);
    const auto& optional = Headers(module).OptionalHeader;
    if (optional.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_EXPORT)
        return {};
    const IMAGE_DATA_DIRECTORY& directory = optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    if (directory.VirtualAddress == 0 || directory.Size == 0)
        return {};
    const auto& exports = *reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    const auto* const names = reinterpret_cast<const DWORD*>(base + exports.AddressOfNames);
    const auto* const ordinals = reinterpret_cast<const WORD*>(base + exports.AddressOfNameOrdinals);
    auto* const functions = reinterpret_cast<DWORD*>(base + exports.AddressOfFunctions);
    std::vector<WatchedExport> watched;
    const auto find = [&](const char* name, const InterposedFunction* function) {
        DWORD low = 0;
        DWORD high = exports.NumberOfNames;
        while (low < high)
        {
            const DWORD middle = low + (high - low) / 2;
            const int order = std::strcmp(reinterpret_cast<const char*>(base + names[middle]), name);
            if (order == 0)
            {
                const WORD index = ordinals[middle];
                const DWORD offset = index < exports.NumberOfFunctions ? functions[index] : 0;
                const bool forwarded =
                    offset >= directory.VirtualAddress && offset - directory.VirtualAddress < directory.Size;
                if (offset != 0 && !forwarded)
                    watched.push_back({&functions[index], function});
                return;
            }
            if (order < 0)
                low = middle + 1;
            else
                high = middle;
        }
    };
    for (const InterposedFunction& function : AllInterposed())
        find(function.name, &function);
    for (const char* name : WindowChanges)
        find(name, nullptr);
    return watched;
}

std::uintptr_t RoundUp(std::uintptr_t value, std::uintptr_t step)
{
    return (value + step - 1) / step * step;
}

// Memory for `size` bytes after the module's image and within 4 GiB of its base.
BYTE* AllocateNear(HMODULE module, std::size_t size)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(module);
    const std::uintptr_t last = base + 0xFFFF0000u - size;
    std::uintptr_t at = RoundUp(base + Headers(module).OptionalHeader.SizeOfImage, system.dwAllocationGranularity);
    while (at <= last)
    {
        MEMORY_BASIC_INFORMATION region;
        if (VirtualQuery(reinterpret_cast<void*>(at), &region, sizeof region) == 0)
            return nullptr;
        const std::uintptr_t regionEnd = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize;
        if (region.State == MEM_FREE && regionEnd - at >= size)
            if (void* const block =
                    VirtualAlloc(reinterpret_cast<void*>(at), size, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE))
                return static_cast<BYTE*>(block);
        at = RoundUp(regionEnd, system.dwAllocationGranularity);
    }
    return nullptr;
}

// Writes each watched export entry's new offset, through the table's protection, which is put back.
bool WriteEntries(DWORD* first, std::size_t count, const std::vector<WatchedExport>& watched,
                  const std::vector<DWORD>& offsets)
{
    DWORD protection = 0;
    if (!VirtualProtect(first, count * sizeof(DWORD), PAGE_READWRITE, &protection))
        return false;
    for (std::size_t i = 0; i < watched.size(); ++i)
        *watched[i].entry = offsets[i];
    VirtualProtect(first, count * sizeof(DWORD), protection, &protection);
    return true;
}

// Routes `module`'s watched exports, with the routes' lock held, and the loader's before it: the one
// order the two are taken in.
void Route(Routes& routes, HMODULE module, bool moduleReachesWindows)
{
    const std::vector<WatchedExport> watched = WatchedExports(module);
    if (watched.empty())
        return;
    const auto moduleBase = reinterpret_cast<std::uintptr_t>(module);
    const std::uintptr_t first = moduleBase + *watched.front().entry;
    for (const RouteBlock& block : routes.blocks)
        if (first >= block.firstRoute && first - block.firstRoute < block.routes * RouteCode.size())
            return;
    const std::size_t tables = RoundUp(RouteUnwind.size() + watched.size() * sizeof(RUNTIME_FUNCTION), 16);
    const std::size_t size = tables + watched.size() * RouteCode.size();
    BYTE* const block = AllocateNear(module, size);
    if (block == nullptr)
        return;
    const std::uintptr_t reachesWindows = moduleReachesWindows ? 1 : 0;
    const auto decide = CodeAddress(&RouteToOwn);
    std::memcpy(block, RouteUnwind.data(), RouteUnwind.size());
    auto* const unwindTable = reinterpret_cast<RUNTIME_FUNCTION*>(block + RouteUnwind.size());
    std::vector<DWORD> offsets;
    for (std::size_t i = 0; i < watched.size(); ++i)
    {
        BYTE* const route = block + tables + i * RouteCode.size();
        const std::uintptr_t system = moduleBase + *watched[i].entry;
        const InterposedFunction* const function = watched[i].function;
        const std::uintptr_t own = function != nullptr ? reinterpret_cast<std::uintptr_t>(function->own) : system;
        std::memcpy(route, RouteCode.data(), RouteCode.size());
        std::memcpy(route + WindowFlagAt, &reachesWindows, sizeof reachesWindows);
        std::memcpy(route + DecideAt, &decide, sizeof decide);
        std::memcpy(route + OwnAt, &own, sizeof own);
        std::memcpy(route + SystemAt, &system, sizeof system);
        const auto routeOffset = static_cast<DWORD>(route - block);
        unwindTable[i] = RUNTIME_FUNCTION{routeOffset, routeOffset + RouteCodeLength, 0};
        offsets.push_back(static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(route) - moduleBase));
        // A session's function that keeps the system's address has it from now on, however the library
        // comes to call it: the module is there now, where an address kept before may be of one gone.
        if (function != nullptr && function->system != nullptr)
            function->system->store(reinterpret_cast<void*>(system));
    }
    DWORD protection = 0;
    if (!VirtualProtect(block, size, PAGE_EXECUTE_READ, &protection) ||
        !FlushInstructionCache(GetCurrentProcess(), block, size) ||
        !RtlAddFunctionTable(unwindTable, static_cast<DWORD>(watched.size()), reinterpret_cast<DWORD64>(block)))
        return;
    const auto& exports = *reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(
        moduleBase + Headers(module).OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress);
    auto* const entries = reinterpret_cast<DWORD*>(moduleBase + exports.AddressOfFunctions);
    // The routes are complete before any entry leads to one.
    if (!WriteEntries(entries, exports.NumberOfFunctions, watched, offsets))
        return;
    routes.blocks.push_back({reinterpret_cast<std::uintptr_t>(block + tables), watched.size()});
}

// The modules that hold the functions the session watches and the window changes. Those of COM are
// routed only where something has loaded them already; else the session routes them as they are mapped.
constexpr std::wstring_view RoutedModules[] = {L"ntdll.dll",    L"kernelbase.dll", L"kernel32.dll", L"user32.dll",
                                               L"comctl32.dll", L"combase.dll",    L"ole32.dll"};

bool IsRoutedModule(std::wstring_view path)
{
    const std::wstring_view file = path.substr(path.find_last_of(L'\\') + 1);
    for (const std::wstring_view name : RoutedModules)
        if (file.size() == name.size() && _wcsnicmp(file.data(), name.data(), name.size()) == 0)
            return IsSystemPath(path);
    return false;
}

using ListedModule = VOID(NTAPI*)(LDR_DATA_TABLE_ENTRY* module, void* context, BOOLEAN* stop);
using EnumerateModules = LONG(NTAPI*)(void* reserved, ListedModule callback, void* context);

VOID NTAPI RouteListed(LDR_DATA_TABLE_ENTRY* module, void*, BOOLEAN*)
{
    RouteSystemExports(static_cast<HMODULE>(module->DllBase),
                       std::wstring_view(module->FullDllName.Buffer, module->FullDllName.Length / sizeof(wchar_t)));
}

} // namespace

void RouteSystemExports()
{
    Routes& routes = TheRoutes();
    if (routes.loadedRouted.load(std::memory_order_acquire))
        return;
    // The loaded modules are listed under the loader's lock (every version of ntdll has the listing).
    // Asking the loader for each by name would cost a search of the disk for one that is not loaded
    // (COM's DLLs, mostly).
    static const auto enumerate = runtime::SystemFunction<EnumerateModules>(L"ntdll.dll", "LdrEnumerateLoadedModules");
    if (enumerate != nullptr)
        enumerate(nullptr, &RouteListed, nullptr);
    routes.loadedRouted.store(true, std::memory_order_release);
}

void RouteSystemExports(HMODULE module, std::wstring_view path)
{
    if (!IsRoutedModule(path))
        return;
    const bool reachesWindows = CanReachWindows(module);
    Routes& routes = TheRoutes();
    const std::lock_guard hold(routes.lock);
    Route(routes, module, reachesWindows);
}

void* SystemAddressOf(void* address) noexcept
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    Routes& routes = TheRoutes();
    const std::lock_guard hold(routes.lock);
    for (const RouteBlock& block : routes.blocks)
        if (at >= block.firstRoute && at - block.firstRoute < block.routes * RouteCode.size() &&
            (at - block.firstRoute) % RouteCode.size() == 0)
        {
            void* system = nullptr;
            std::memcpy(&system, reinterpret_cast<const BYTE*>(at) + SystemAt, sizeof system);
            return system;
        }
    return address;
}

} // namespace korvane::libcall
