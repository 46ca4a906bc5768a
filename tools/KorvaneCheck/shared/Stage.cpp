#include "tools/KorvaneCheck/shared/Stage.h"

#include <array>

namespace korvane::tools
{
namespace
{

constexpr std::array stages{
    StageInfo{Stage::File, L"file", L"while its file was read"},
    StageInfo{Stage::Load, L"load", L"while it was loaded (in its DllMain at DLL_PROCESS_ATTACH)"},
    StageInfo{Stage::Lookup, L"lookup", L"while GetProcAddress looked up GetMyText (its export table)"},
    StageInfo{Stage::Call, L"call", L"in GetMyText"},
    StageInfo{Stage::Release, L"release", L"while its answer was released"},
    StageInfo{Stage::Unload, L"unload", L"while it was unloaded (in its DllMain at DLL_PROCESS_DETACH)"},
    StageInfo{Stage::AfterUnload, L"after-unload",
              L"after the unload, while the checker looked for what it left behind"},
    StageInfo{Stage::Probe, L"probe",
              L"after the unload, when the checker raised a probe exception (a vectored exception handler it left "
              L"registered?)"},
    StageInfo{Stage::Series, L"series", L"in the leak series"},
    StageInfo{Stage::Every, L"every", L"at any step"},
};

constexpr bool InStageOrder()
{
    for (std::size_t i = 0; i < stages.size(); ++i)
        if (static_cast<std::size_t>(stages[i].stage) != i)
            return false;
    return true;
}
static_assert(InStageOrder(), "the table lists each Stage once, in the enumeration's order");

} // namespace

const StageInfo& InfoOf(Stage stage) noexcept
{
    return stages[static_cast<std::size_t>(stage)];
}

std::optional<Stage> FindStage(std::wstring_view key) noexcept
{
    for (const StageInfo& info : stages)
        if (info.key == key)
            return info.stage;
    return std::nullopt;
}

} // namespace korvane::tools
