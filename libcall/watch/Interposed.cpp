#include "libcall/watch/Interposed.h"

#include "libcall/watch/ExportRoutes.h"
#include "libcall/watch/SystemModules.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <windows.h>

namespace korvane::libcall
{
namespace
{

const std::vector<InterposedFunction>& All()
{
    static const std::vector<InterposedFunction> all = [] {
        std::vector<InterposedFunction> functions;
        for (const auto group :
             {WindowCalls(), PoolCalls(), ThreadCalls(), LoaderCalls(), SyncCalls(), WaitableTimerCalls()})
            functions.insert(functions.end(), group.begin(), group.end());
        std::sort(functions.begin(), functions.end(), [](const InterposedFunction& a, const InterposedFunction& b) {
            return std::strcmp(a.name, b.name) < 0;
        });
        return functions;
    }();
    return all;
}

} // namespace

std::span<const InterposedFunction> AllInterposed() noexcept
{
    return All();
}

const InterposedFunction* FindInterposed(const char* name) noexcept
{
    const auto& all = All();
    const auto found = std::lower_bound(all.begin(), all.end(), name, [](const InterposedFunction& f, const char* n) {
        return std::strcmp(f.name, n) < 0;
    });
    return found != all.end() && std::strcmp(found->name, name) == 0 ? &*found : nullptr;
}

void* InterposeFor(const char* name, void* found) noexcept
{
    void* const system = SystemAddressOf(found);
    const InterposedFunction* const function = FindInterposed(name);
    if (function == nullptr || system == nullptr)
        return nullptr;
    if (function->system != nullptr)
        function->system->store(system);
    return function->own;
}

void* InterposeAt(const char* name, void* found) noexcept
{
    void* const address = SystemAddressOf(found);
    HMODULE owner = nullptr;
    if (address == nullptr ||
        !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &owner) ||
        !IsSystemModule(owner))
        return nullptr;
    const auto exported = [owner](const char* function) {
        return SystemAddressOf(reinterpret_cast<void*>(GetProcAddress(owner, function)));
    };
    // A forwarded name counts only where it is the system's function of that name: a DLL may forward
    // one name to another function.
    if (name != nullptr)
        return FindInterposed(name) != nullptr && exported(name) == address ? InterposeFor(name, address) : nullptr;
    for (const InterposedFunction& function : All())
        if (exported(function.name) == address)
            return InterposeFor(function.name, address);
    return nullptr;
}

} // namespace korvane::libcall
