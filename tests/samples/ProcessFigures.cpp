/*
 * Takes the figures of the calling process one after another, not as one atomic snapshot: what
 * another thread allocates, opens or loads between two readings can show in one figure and be
 * absent from another.
 */
#include "tests/samples/ProcessFigures.h"

#include "inspect/ProcessHandleCount.h"
#include "inspect/ProcessMemory.h"
#include "runtime/memory/MemoryManager.h"

#include <windows.h>

namespace korvane::tests::samples
{

ProcessFigures ReadProcessFigures()
{
    const inspect::HeapFigures heaps = inspect::ReadHeaps();
    const inspect::AddressSpaceFigures memory = inspect::ReadAddressSpace();
    ProcessFigures figures;
    figures.heapBytes = heaps.bytes;
    figures.heapBlocks = heaps.blocks;
    figures.privateBytes = memory.privateBytes;
    figures.imageBytes = memory.imageBytes;
    figures.handles = inspect::CountProcessHandles(GetCurrentProcessId());
    figures.modules = inspect::CountModules(GetCurrentProcessId());
    figures.liveAnswerBlocks = runtime::LiveBlockCount();
    return figures;
}

} // namespace korvane::tests::samples
