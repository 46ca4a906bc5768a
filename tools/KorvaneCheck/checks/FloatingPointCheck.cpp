#include "tools/KorvaneCheck/checks/FloatingPointCheck.h"

#include "tools/KorvaneCheck/checks/StepStates.h"
#include "tools/KorvaneCheck/shared/ConsoleText.h"
#include "tools/KorvaneCheck/shared/CheckReport.h"

#include <array>
#include <cstdint>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

namespace korvane::tools
{
namespace
{

// The order is that of the mask bits in both registers, so an index here is the offset from the
// first mask bit; reordering the names would misname the exceptions.
constexpr std::array<const wchar_t*, 6> ExceptionNames{L"invalid operation", L"denormal operand", L"divide by zero",
                                                       L"overflow",          L"underflow",        L"inexact result"};
constexpr std::array<const wchar_t*, 4> Rounding{L"to nearest", L"down", L"up", L"toward zero"};
// Indexed by the two-bit field itself: the reserved value 1 keeps its place so that 2 and 3 find
// their names.
constexpr std::array<const wchar_t*, 4> Precision{L"24 bits", L"(reserved)", L"53 bits", L"64 bits"};

// What changed in the exception masks at bit `first` (six bits, in the order of ExceptionNames).
void MaskChanges(unsigned before, unsigned after, unsigned first, std::vector<std::wstring>& changes)
{
    std::vector<std::wstring> unmasked;
    std::vector<std::wstring> masked;
    for (unsigned i = 0; i < ExceptionNames.size(); ++i)
    {
        // A set bit masks its exception, so 1 to 0 unmasks it. With first = 7, MXCSR 1F80 to 1D80
        // clears bit 9, which is i = 2, divide by zero.
        const unsigned bit = 1u << (first + i);
        if ((before & bit) != 0 && (after & bit) == 0)
            unmasked.emplace_back(ExceptionNames[i]);
        else if ((before & bit) == 0 && (after & bit) != 0)
            masked.emplace_back(ExceptionNames[i]);
    }
    if (!unmasked.empty())
        changes.push_back(L"unmasks the " + Enumeration(unmasked) +
                          (unmasked.size() == 1 ? L" exception" : L" exceptions"));
    if (!masked.empty())
        changes.push_back(L"masks the " + Enumeration(masked) + (masked.size() == 1 ? L" exception" : L" exceptions"));
}

// Adds text only when the two-bit field at `shift` differs. The & 3 keeps both values within the
// four names: x87 027F to 037F at shift 8 gives 2 and 3, so 53 bits to 64 bits.
void FieldChange(unsigned before, unsigned after, unsigned shift, const std::array<const wchar_t*, 4>& names,
                 const wchar_t* what, std::vector<std::wstring>& changes)
{
    const unsigned from = (before >> shift) & 3;
    const unsigned to = (after >> shift) & 3;
    if (from != to)
        changes.push_back(std::wstring(what) + L" from " + names[from] + L" to " + names[to]);
}

void FlagChange(unsigned before, unsigned after, unsigned bit, const wchar_t* name, std::vector<std::wstring>& changes)
{
    const bool from = (before >> bit & 1) != 0;
    const bool to = (after >> bit & 1) != 0;
    if (from != to)
        changes.push_back(std::wstring(name) + (to ? L" on" : L" off"));
}

std::wstring MxcsrChange(std::uint32_t before, std::uint32_t after)
{
    std::vector<std::wstring> changes;
    MaskChanges(before, after, 7, changes);
    FieldChange(before, after, 13, Rounding, L"rounding", changes);
    FlagChange(before, after, 15, L"flush to zero", changes);
    FlagChange(before, after, 6, L"denormals are zero", changes);
    return L"MXCSR " + Hex(before, 4) + L" changed to " + Hex(after, 4) + L" (" + Enumeration(changes) + L")";
}

std::wstring X87Change(std::uint16_t before, std::uint16_t after)
{
    std::vector<std::wstring> changes;
    MaskChanges(before, after, 0, changes);
    FieldChange(before, after, 8, Precision, L"precision", changes);
    FieldChange(before, after, 10, Rounding, L"rounding", changes);
    // Change calls this only when the words differ, so an empty list means that a bit outside the
    // masks and the two fields changed, bit 12 for example.
    if (changes.empty())
        changes.emplace_back(L"reserved bits");
    return L"x87 control word " + Hex(before, 4) + L" changed to " + Hex(after, 4) + L" (" + Enumeration(changes) +
           L")";
}

// What a step left changed, or nothing when it kept the control settings.
std::wstring Change(const runtime::FloatingPointState& found, const runtime::FloatingPointState& left)
{
    // Controls() drops MXCSR's sticky status flags, which ordinary arithmetic sets; comparing them
    // too would report a library for merely calculating.
    const runtime::FloatingPointState before = found.Controls();
    const runtime::FloatingPointState after = left.Controls();
    std::vector<std::wstring> parts;
    if (before.mxcsr != after.mxcsr)
        parts.push_back(MxcsrChange(before.mxcsr, after.mxcsr));
    if (before.x87Control != after.x87Control)
        parts.push_back(X87Change(before.x87Control, after.x87Control));
    return Enumeration(parts);
}

} // namespace

void CheckFloatingPoint(const StepStates& states, CheckReport& report)
{
    std::vector<std::wstring> left;
    for (const StepStates::Span& span : StepStates::Spans)
    {
        const libcall::CallerState* const from = states.At(span.from);
        const libcall::CallerState* const to = states.At(span.to);
        if (from == nullptr || to == nullptr)
            continue;
        if (const std::wstring change = Change(from->floatingPoint, to->floatingPoint); !change.empty())
            left.push_back(std::wstring(span.who) + L" left " + change);
    }
    const runtime::FloatingPointState program = states.At(libcall::StatePoint::BeforeLoad)->floatingPoint.Controls();
    const std::wstring settings = L"MXCSR " + Hex(program.mxcsr, 4) + L" without its status flags, x87 control word " +
                                  Hex(program.x87Control, 4);
    if (left.empty())
        report.Check(CheckId::FloatingPoint, true, L"them unchanged (" + settings + L")");
    else
        report.Check(CheckId::FloatingPoint, false,
                     Enumeration(left) +
                         L" (the x64 calling convention makes them the caller's: a library that changes "
                         L"them puts them back before it returns)");
}

} // namespace korvane::tools
