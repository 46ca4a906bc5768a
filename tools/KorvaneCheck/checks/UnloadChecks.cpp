#include "tools/KorvaneCheck/checks/UnloadChecks.h"

#include "runtime/memory/MemoryManager.h"
#include "tools/KorvaneCheck/shared/CheckReport.h"

namespace korvane::tools
{

void CheckUnloaded(bool stillLoaded, CheckReport& report)
{
    const bool gone = !stillLoaded;
    report.Check(CheckId::Unloaded, gone,
                 gone ? L"nothing"
                      : L"it still loaded: it keeps itself loaded (pinned with GetModuleHandleExW and "
                        L"GET_MODULE_HANDLE_EX_FLAG_PIN, or loaded once more by itself), so Korvane cannot "
                        L"unload or replace it");
}

void CheckBlocksReleased(std::size_t blocksBefore, CheckReport& report)
{
    const std::size_t blocksAfter = runtime::LiveBlockCount();
    const std::size_t left = blocksAfter > blocksBefore ? blocksAfter - blocksBefore : 0;
    report.Check(CheckId::BlocksReleased, left == 0,
                 left == 0 ? L"none left" : std::to_wstring(left) + L" left live that nobody will release");
}

} // namespace korvane::tools
