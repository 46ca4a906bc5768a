#include "libcall/watch/Interposed.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace korvane::libcall
{
namespace
{

const std::vector<InterposedFunction>& All()
{
    static const std::vector<InterposedFunction> all = [] {
        std::vector<InterposedFunction> functions;
        for (const auto group : {WindowCalls(), PoolCalls(), ThreadCalls(), LoaderCalls(), SyncCalls()})
            functions.insert(functions.end(), group.begin(), group.end());
        std::sort(functions.begin(), functions.end(), [](const InterposedFunction& a, const InterposedFunction& b) {
            return std::strcmp(a.name, b.name) < 0;
        });
        return functions;
    }();
    return all;
}

} // namespace

const InterposedFunction* FindInterposed(const char* name) noexcept
{
    const auto& all = All();
    const auto found = std::lower_bound(all.begin(), all.end(), name, [](const InterposedFunction& f, const char* n) {
        return std::strcmp(f.name, n) < 0;
    });
    return found != all.end() && std::strcmp(found->name, name) == 0 ? &*found : nullptr;
}

void* InterposeFor(const char* name, void* system) noexcept
{
    const InterposedFunction* const function = FindInterposed(name);
    if (function == nullptr || system == nullptr)
        return nullptr;
    if (function->system != nullptr)
        function->system->store(system);
    return function->own;
}

} // namespace korvane::libcall
