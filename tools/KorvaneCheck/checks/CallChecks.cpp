#include "tools/KorvaneCheck/checks/CallChecks.h"

#include "runtime/errors/Errors.h"
#include "runtime/errors/LibraryFaultText.h"
#include "tools/KorvaneCheck/checks/GuardedInput.h"
#include "tools/KorvaneCheck/checks/FailingAllocations.h"
#include "tools/KorvaneCheck/checks/ReleaseWatch.h"
#include "runtime/guard/FaultGuard.h"
#include "tools/KorvaneCheck/shared/ConsoleText.h"
#include "tools/KorvaneCheck/shared/CheckReport.h"
#include "tools/KorvaneCheck/symbols/CodePlace.h"

#include <vector>

namespace korvane::tools
{
namespace
{

// A fault or exception that left GetMyText, with the message Korvane would show.
void ReportEscape(const runtime::Error& escaped, std::wstring_view why, std::wstring_view place, CheckReport& report)
{
    std::wstring found = L"\"" + OneLine(escaped.Message()) + L"\"";
    if (!why.empty())
        found.append(L" (").append(why).append(L")");
    found += L" (Korvane shows this message in a box)";
    if (!place.empty())
        found.append(L"; the fault lies at ").append(place);
    report.Check(CheckId::NoFault, false, found);
}

// Where in its module the faulting instruction lies, for the author to look it up: "fault.dll+0x143E, in
// GetMyText (fault.c:12)", or as much of that as the file tells; empty outside any module.
std::wstring FaultPlace(const runtime::FaultRecord& record)
{
    if (record.moduleBase == 0 || record.address < record.moduleBase)
        return {};
    const std::uintptr_t offset = record.address - record.moduleBase;
    std::wstring place = record.moduleAtAddress + L"+0x" + Hex(offset, 1);
    if (offset <= UINT32_MAX && !record.modulePath.empty())
    {
        const std::wstring described =
            DescribePlace(PlaceInImage(record.modulePath, static_cast<std::uint32_t>(offset)));
        if (!described.empty())
            place += L", in " + described;
    }
    return place;
}

// What a fault inside the input's memory says about the library.
std::wstring_view InputFault(const runtime::FaultRecord& record, const GuardedInput& input)
{
    const auto& touched = record.accessedAddress;
    // A fault without an accessed address cannot be tied to the input; the empty view means that
    // there is nothing to explain.
    if (!touched)
        return {};
    if (input.IsGuardPage(*touched))
        return L"it read past the input's closing NUL";
    // Access kind 1 is a write; a fault of another kind on a text page gets no explanation.
    if (record.accessKind == 1u && input.IsTextPage(*touched))
        return L"it wrote to its input, which the checker keeps on read-only pages";
    return {};
}

} // namespace

void CheckReturned(CheckReport& report)
{
    report.Check(CheckId::NoFault, true, L"it returned");
}

void CheckEscaped(const runtime::Error& escaped, const GuardedInput& input, CheckReport& report)
{
    const auto* const fault = dynamic_cast<const runtime::LibraryFault*>(&escaped);
    if (fault == nullptr)
    {
        ReportEscape(escaped, {}, {}, report);
        return;
    }
    ReportEscape(escaped, InputFault(fault->Record(), input), FaultPlace(fault->Record()), report);
}

void CheckInputUnchanged(const GuardedInput& input, const std::wstring& text, CheckReport& report)
{
    if (const auto written = InputWriteWatch::FirstWrite())
    {
        const auto unit = input.UnitIndexAt(*written);
        std::wstring where = L"the input's page at " + runtime::AddressText(*written) + L", before the text";
        if (unit)
            where = *unit == text.size() ? L"its closing NUL" : L"code unit " + std::to_wstring(*unit);
        report.Check(CheckId::InputUnchanged, false,
                     L"a write to " + where +
                         L" (the checker keeps the input on read-only pages, so any write faults, even one "
                         L"that would put the text back; in Korvane it would change the program's text)");
        return;
    }
    const auto change = input.FirstChange();
    std::wstring found = L"it unchanged";
    if (change)
    {
        found = (*change == text.size() ? L"its closing NUL" : L"code unit " + std::to_wstring(*change)) +
                L" changed from " + CodeUnit(input.OriginalAt(*change)) + L" to " + CodeUnit(input.UnitAt(*change));
    }
    report.Check(CheckId::InputUnchanged, !change, found);
}

void CheckAllocationFailureHandled(const runtime::GuardedOutcome& outcome, const AllocationFailure& failing,
                                   CheckReport& report)
{
    const unsigned long calls = FailingAllocations::Calls();
    if (FailingAllocations::Failed() == 0)
    {
        report.Check(CheckId::AllocationFailureHandled, true,
                     calls == 0 ? std::wstring(L"nothing to cope with: GetMyText called KorvaneAlloc not once")
                                : L"nothing to cope with: GetMyText called KorvaneAlloc " + std::to_wstring(calls) +
                                      L" times, and " + AllocationFailureWords(failing) + L" was not among them");
        return;
    }
    const std::wstring when = L"when " + AllocationFailureWords(failing) + L" (" +
                              std::to_wstring(FailingAllocations::Failed()) + L" of " + std::to_wstring(calls) +
                              L" returned NULL)";
    if (!outcome.escaped)
    {
        report.Check(CheckId::AllocationFailureHandled, true, L"it returned " + when);
        return;
    }
    std::wstring what;
    try
    {
        std::rethrow_exception(outcome.escaped);
    }
    catch (const runtime::Error& escaped)
    {
        what = L"\"" + OneLine(escaped.Message()) + L"\"";
    }
    report.Check(CheckId::AllocationFailureHandled, false,
                 what + L" " + when +
                     L": KorvaneAlloc and KorvaneAllocAnswer return NULL when the host's memory runs out; check what "
                     L"they return, and answer NULL (Korvane shows an empty text)");
}

void CheckReleases(CheckReport& report)
{
    const std::vector<std::wstring> misuses = ReleaseWatch::Misuses();
    report.Check(CheckId::ReleasesOwnBlocks, misuses.empty(),
                 misuses.empty() ? std::wstring(L"none released but its own")
                                 : Enumeration(misuses) + L" (a library releases only blocks it took in this call "
                                                          L"and does not return; any other block is the "
                                                          L"program's, or no block at all)");
}

} // namespace korvane::tools
