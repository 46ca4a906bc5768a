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

#include <windows.h>

namespace korvane::tools
{
namespace
{

struct Figures
{
    std::size_t privateBytes = 0;
    std::size_t handles = 0;
};

Figures Measure()
{
    return {inspect::ReadMemory(GetCurrentProcess()).privateBytes, inspect::CountProcessHandles(GetCurrentProcessId())};
}

std::wstring Decimal(double value, int decimals)
{
    wchar_t text[32];
    std::swprintf(text, std::size(text), L"%.*f", decimals, value);
    return text;
}

// Tells the parent which step of which load the series is at, so that a load that hangs or ends the
// process is named.
class SeriesObserver final : public libcall::SessionObserver
{
  public:
    SeriesObserver(int load, int loads) noexcept : load_(load), loads_(loads) {}
    void StepStarted(libcall::SessionStep step) override
    {
        WriteStage(StageOf(step), static_cast<unsigned long>(load_), static_cast<unsigned long>(loads_));
    }

  private:
    int load_;
    int loads_;
};

// One press's session, as Korvane runs it; false, with a note, when it does not get to an answer.
bool OneRound(const std::wstring& path, const GuardedInput& input, int load, int loads, CheckReport& report)
{
    const std::wstring failed = L"Not measured: at load " + std::to_wstring(load) + L" of " + std::to_wstring(loads);
    SeriesObserver observer(load, loads);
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
    std::wstring Text() const
    {
        return L", over loads " + std::to_wstring(from + 1) + L" to " + std::to_wstring(to) +
               L" (the first tenth warms up)";
    }
    // "<first> after load <from>, <last> after load <to>"
    std::wstring Figures(const std::wstring& first, const std::wstring& last) const
    {
        return first + L" after load " + std::to_wstring(from) + L", " + last + L" after load " + std::to_wstring(to);
    }
};

// One of the leak checks: how much `what` grew per load between two readings, against its limit.
struct Growth
{
    CheckId id;               // the check
    const wchar_t* what;      // what grows, as the expectation names it
    const wchar_t* unit;      // "KiB" or "" for a count
    double scale;             // readings divided by this give the unit
    int decimals;             // how the figures per load are spelled
    double limit;             // the most it may grow per load
    const wchar_t* whatLeaks; // what a library that fails does
};

void CheckGrowth(const Growth& growth, double first, double last, const Span& span, CheckReport& report)
{
    const std::wstring unit = *growth.unit != L'\0' ? L" " + std::wstring(growth.unit) : std::wstring();
    const double perLoad = (last - first) / growth.scale / span.Loads();
    const auto reading = [&](double value) { return Decimal(value / growth.scale, 0) + unit; };
    std::wstring found = std::wstring(growth.what) + L" grew by " + Decimal(perLoad, growth.decimals) + unit +
                         L" per load" + span.Text() + L" (" + span.Figures(reading(first), reading(last)) +
                         L"; the limit is " + Decimal(growth.limit, growth.decimals == 1 ? 0 : 2) + unit + L")";
    const bool holds = perLoad <= growth.limit;
    if (!holds)
        found += std::wstring(L": ") + growth.whatLeaks;
    report.Check(growth.id, holds, found);
}

const Growth memoryGrowth{CheckId::NoMemoryLeak,
                          L"the process's private memory",
                          L"KiB",
                          1024.0,
                          1,
                          LeakKiBPerLoad,
                          L"a static C++ run time does this, and so does memory taken at DLL_PROCESS_ATTACH and never "
                          L"given back"};
const Growth handleGrowth{CheckId::NoHandleLeak,
                          L"the process's open handles",
                          L"",
                          1.0,
                          2,
                          LeakHandlesPerLoad,
                          L"a handle opened at each load or call (a file, an event, a thread) and never closed; a "
                          L"static C++ run time does this too"};

void CheckMemory(const Figures& first, const Figures& last, const Span& span, CheckReport& report)
{
    CheckGrowth(memoryGrowth, static_cast<double>(first.privateBytes), static_cast<double>(last.privateBytes), span,
                report);
}

void CheckHandles(const Figures& first, const Figures& last, const Span& span, CheckReport& report)
{
    CheckGrowth(handleGrowth, static_cast<double>(first.handles), static_cast<double>(last.handles), span, report);
}

} // namespace

void CheckLeaks(const std::wstring& libraryPath, const CheckInput& input, int loads, CheckReport& report)
{
    const GuardedInput text(input.text);
    const int warmUp = std::max(1, loads / 10);
    Measure(); // once for nothing: the first reading sets up what every reading uses
    Figures first;
    for (int load = 1; load <= loads; ++load)
    {
        if (!OneRound(libraryPath, text, load, loads, report))
            return;
        if (load == warmUp)
            first = Measure();
    }
    const Figures last = Measure();
    const Span span{warmUp, loads};
    CheckMemory(first, last, span, report);
    CheckHandles(first, last, span, report);
}

} // namespace korvane::tools
