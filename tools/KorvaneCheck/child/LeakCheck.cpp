#include "tools/KorvaneCheck/child/LeakCheck.h"

#include "inspect/ProcessHandleCount.h"
#include "inspect/ProcessMemory.h"
#include "libcall/LibrarySession.h"
#include "runtime/errors/Errors.h"
#include "tools/KorvaneCheck/shared/CheckInputs.h"
#include "tools/KorvaneCheck/checks/LoadChecks.h"
#include "tools/KorvaneCheck/shared/ConsoleText.h"
#include "tools/KorvaneCheck/checks/GuardedInput.h"
#include "tools/KorvaneCheck/child/RoundObserver.h"
#include "tools/KorvaneCheck/shared/Records.h"
#include "tools/KorvaneCheck/shared/CheckReport.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <optional>
#include <vector>

#include <windows.h>

namespace korvane::tools
{
namespace
{

// What the process holds at one moment.
struct Holdings
{
    double heapBytes = 0;
    double heapBlocks = 0;
    double committed = 0;
    double addressSpace = 0; // private: reserved or committed
    double modules = 0;
    double handles = 0;
    double slots = 0; // TLS and FLS slots the library left, counted by the series as it goes
};

// The handles are counted unless `withHandles` is false: their count sets nothing up for the next, and
// under Wine (which asks the server about each handle value in turn) it is the slowest figure.
Holdings Read(double slotsSoFar, bool withHandles = true)
{
    const inspect::HeapFigures heaps = inspect::ReadHeaps();
    const inspect::AddressSpaceFigures memory = inspect::ReadAddressSpace();
    Holdings holdings;
    holdings.heapBytes = static_cast<double>(heaps.bytes);
    holdings.heapBlocks = static_cast<double>(heaps.blocks);
    holdings.committed = static_cast<double>(memory.privateBytes);
    holdings.addressSpace = static_cast<double>(memory.addressSpaceBytes);
    holdings.modules = static_cast<double>(inspect::CountModules(GetCurrentProcessId()));
    if (withHandles)
        holdings.handles = static_cast<double>(inspect::CountProcessHandles(GetCurrentProcessId()));
    holdings.slots = slotsSoFar;
    return holdings;
}

std::wstring Decimal(double value, int decimals)
{
    wchar_t text[32];
    std::swprintf(text, std::size(text), L"%.*f", decimals, value);
    return text;
}

// Tells the parent which step of which load the series is at, so that a load that hangs or ends the
// process is named. Counts the TLS and FLS slots the library left, which the session freed; needs no
// more of what was undone, so the loads run as Korvane's presses do.
class SeriesObserver final : public libcall::SessionObserver
{
  public:
    SeriesObserver(int load, int loads, double& slots) noexcept : load_(load), loads_(loads), slots_(slots) {}
    void StepStarted(libcall::SessionStep step) override
    {
        WriteStage(StageOf(step), static_cast<unsigned long>(load_), static_cast<unsigned long>(loads_));
    }
    void LeftoverUndone(const libcall::Leftover& leftover) override
    {
        if (leftover.kind == libcall::LeftoverKind::TlsSlot || leftover.kind == libcall::LeftoverKind::FlsSlot)
            ++slots_;
    }
    bool WantsDescriptions() const noexcept override { return false; }

  private:
    int load_;
    int loads_;
    double& slots_;
};

// One press's session, as Korvane runs it; false, with a note, when it does not get to an answer.
bool OneRound(const std::wstring& path, const GuardedInput& input, int load, int loads, double& slots,
              CheckReport& report)
{
    const std::wstring failed = L"Not measured: at load " + std::to_wstring(load) + L" of " + std::to_wstring(loads);
    SeriesObserver observer(load, loads, slots);
    try
    {
        const libcall::SessionResult result =
            libcall::LibrarySession(libcall::LibraryFile::AtPath(path), &observer).Run(input.Pointer());
        if (result.end == libcall::SessionEnd::NotLoaded)
        {
            report.Remark(failed + L" the library did not load (" + LoadFailure(result.loadError) + L").");
            return false;
        }
        if (result.end == libcall::SessionEnd::NoExport)
        {
            report.Remark(failed + L" it had no GetMyText.");
            return false;
        }
    }
    catch (const runtime::Error& e)
    {
        report.Remark(failed + L" GetMyText failed: \"" + OneLine(e.Message()) + L"\".");
        return false;
    }
    return true;
}

// The loads measured: after the first tenth (which warms up) up to the last.
struct Span
{
    int from; // the load after which the first figures were read
    int to;

    double Loads() const noexcept { return to - from; }
};

// One figure of the accounting: what grows, how it is spelled, how much of it a load may leave, and the
// check it fails.
struct Measure
{
    CheckId check;
    double Holdings::*field;
    const wchar_t* unit;      // " bytes in use in the heaps", for a person
    const wchar_t* limitUnit; // " bytes": the unit alone, after the limit
    double scale;             // the readings divided by this give the unit
    int decimals;
    double limit; // per load
};

constexpr Measure measures[] = {
    {CheckId::NoMemoryLeak, &Holdings::heapBytes, L" bytes in use in the heaps", L" bytes", 1, 0, LeakHeapBytesPerLoad},
    {CheckId::NoMemoryLeak, &Holdings::heapBlocks, L" heap blocks", L"", 1, 2, LeakHeapBlocksPerLoad},
    {CheckId::NoMemoryLeak, &Holdings::committed, L" KiB of committed private memory", L" KiB", 1024, 1,
     LeakCommittedKiBPerLoad},
    {CheckId::NoMemoryLeak, &Holdings::addressSpace, L" KiB of private address space (reserved or committed)", L" KiB",
     1024, 1, LeakAddressSpaceKiBPerLoad},
    {CheckId::NoMemoryLeak, &Holdings::modules, L" loaded modules", L"", 1, 2, LeakModulesPerLoad},
    {CheckId::NoHandleLeak, &Holdings::handles, L" open handles", L"", 1, 2, LeakHandlesPerLoad},
    {CheckId::NoSlotLeft, &Holdings::slots, L" TLS or FLS slots left (Korvane freed them at each unload)", L"", 1, 2,
     0},
};

// What a library that leaves such things behind does, for its line.
std::wstring_view WhatLeaks(CheckId check)
{
    switch (check)
    {
    case CheckId::NoMemoryLeak:
        return L"memory taken at each load or call and never given back (at DLL_PROCESS_ATTACH, in GetMyText, or "
               L"a run time linked in statically), or a DLL it loads and never frees";
    case CheckId::NoHandleLeak:
        return L"a handle opened at each load or call (a file, an event, a thread) and never closed";
    default:
        return L"a TlsAlloc or FlsAlloc at each load without TlsFree or FlsFree at DLL_PROCESS_DETACH";
    }
}

// Each check of the series once: every figure it counts, per load, and which grew past its limit.
void ReportGrowth(const Holdings& first, const Holdings& last, const Span& span, CheckReport& report)
{
    const std::wstring over = L" per load over loads " + std::to_wstring(span.from + 1) + L" to " +
                              std::to_wstring(span.to) + L" (the first tenth warms up)";
    for (const CheckId check : {CheckId::NoMemoryLeak, CheckId::NoHandleLeak, CheckId::NoSlotLeft})
    {
        std::vector<std::wstring> figures;
        std::vector<std::wstring> grown;
        for (const Measure& measure : measures)
        {
            if (measure.check != check)
                continue;
            const double perLoad = (last.*measure.field - first.*measure.field) / measure.scale / span.Loads();
            std::wstring figure = Decimal(perLoad, measure.decimals) + measure.unit;
            if (perLoad > measure.limit)
                grown.push_back(figure + L" (at most " + Decimal(measure.limit, measure.decimals) + measure.limitUnit +
                                L")");
            figures.push_back(std::move(figure));
        }
        if (grown.empty())
            report.Check(check, true, Enumeration(figures) + over);
        else
            report.Check(check, false,
                         Enumeration(grown) + over + L": " + std::wstring(WhatLeaks(check)) + L" (all figures: " +
                             Enumeration(figures) + L")");
    }
}

} // namespace

void CheckLeaks(const std::wstring& libraryPath, const CheckInput& input, int loads, CheckReport& report)
{
    const GuardedInput text(input.text);
    const int warmUp = std::max(1, loads / 10);
    double slots = 0;
    Read(slots, false); // once for nothing: the first reading sets up what every reading uses
    Holdings first;
    for (int load = 1; load <= loads; ++load)
    {
        if (!OneRound(libraryPath, text, load, loads, slots, report))
            return;
        if (load == warmUp)
            first = Read(slots);
    }
    ReportGrowth(first, Read(slots), Span{warmUp, loads}, report);
}

} // namespace korvane::tools
