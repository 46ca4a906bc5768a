#include "tools/KorvaneCheck/checks/CallChecks.h"

#include "runtime/errors/Errors.h"
#include "runtime/errors/LibraryFaultText.h"
#include "tools/KorvaneCheck/checks/GuardedInput.h"
#include "tools/KorvaneCheck/checks/FailingAllocations.h"
#include "tools/KorvaneCheck/checks/ReleaseWatch.h"
#include "runtime/guard/FaultGuard.h"
#include "tools/KorvaneCheck/shared/ConsoleText.h"
#include "tools/KorvaneCheck/shared/CheckReport.h"

#include <vector>

namespace korvane::tools
{
namespace
{

// A fault or exception that left GetMyText, with the message Korvane would show.
void ReportEscape(const runtime::Error& escaped, std::wstring_view why, CheckReport& report)
{
    std::wstring found = L"\"" + OneLine(escaped.Message()) + L"\"";
    if (!why.empty())
        found.append(L" (").append(why).append(L")");
    report.Check(CheckId::NoFault, false, found + L" (Korvane shows this message in a box)");
}

// What a fault inside the input's memory says about the library.
std::wstring_view InputFault(const runtime::FaultRecord& record, const GuardedInput& input)
{
    const auto& touched = record.accessedAddress;
    if (!touched)
        return {};
    if (input.IsGuardPage(*touched))
        return L"it read past the input's closing NUL";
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
    ReportEscape(escaped, fault != nullptr ? InputFault(fault->Record(), input) : std::wstring_view(), report);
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
