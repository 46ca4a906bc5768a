/*
 * Turns a Windows exception record into a sentence for a person and into a C++ exception.
 * ThrowFault picks the exception type by the code and takes its message from DescribeFault, which
 * joins the fault's name or hexadecimal code, the address, the module that ModuleNameAt finds
 * there and, for an access violation, the memory touched. Nothing is kept between calls.
 */
#include "FaultDescription.h"

#include "Exceptions.h"

#include <cstdint>
#include <cwchar>

namespace rtl
{
namespace
{

// Pads with zeros on the left to at least `digits` places and never cuts a longer value:
// Hex(0xC0000005, 8) gives "C0000005". The buffer holds the 16 digits of any 64-bit value, and
// `digits` must stay below 24 to leave room for the terminator.
std::wstring Hex(std::uint64_t value, int digits)
{
    wchar_t text[24];
    std::swprintf(text, std::size(text), L"%0*llX", digits, static_cast<unsigned long long>(value));
    return text;
}

std::wstring Address(std::uintptr_t address)
{
    return Hex(address, 16);
}

// A null result is the signal for DescribeFault to print the code itself.
const wchar_t* FaultName(DWORD code)
{
    switch (code)
    {
    case EXCEPTION_ACCESS_VIOLATION:
        return L"Access violation";
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        return L"Division by zero";
    case EXCEPTION_INT_OVERFLOW:
        return L"Integer overflow";
    case EXCEPTION_ILLEGAL_INSTRUCTION:
        return L"Illegal instruction";
    case EXCEPTION_PRIV_INSTRUCTION:
        return L"Privileged instruction";
    case EXCEPTION_STACK_OVERFLOW:
        return L"Stack overflow";
    case EXCEPTION_DATATYPE_MISALIGNMENT:
        return L"Misaligned data access";
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
        return L"Array bounds exceeded";
    case EXCEPTION_IN_PAGE_ERROR:
        return L"Page could not be read";
    case EXCEPTION_BREAKPOINT:
        return L"Breakpoint";
    case EXCEPTION_SINGLE_STEP:
        return L"Single step";
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
        return L"Floating point division by zero";
    case EXCEPTION_FLT_OVERFLOW:
        return L"Floating point overflow";
    case EXCEPTION_FLT_UNDERFLOW:
        return L"Floating point underflow";
    case EXCEPTION_FLT_INVALID_OPERATION:
        return L"Invalid floating point operation";
    case EXCEPTION_FLT_INEXACT_RESULT:
        return L"Inexact floating point result";
    case EXCEPTION_FLT_DENORMAL_OPERAND:
        return L"Denormal floating point operand";
    case EXCEPTION_FLT_STACK_CHECK:
        return L"Floating point stack check";
    default:
        return nullptr;
    }
}

std::wstring AccessKind(ULONG_PTR kind)
{
    switch (kind)
    {
    case 0:
        return L"Read of";
    case 1:
        return L"Write of";
    case 8:
        return L"Execution of";
    default:
        return L"Access to";
    }
}

} // namespace

std::wstring ModuleNameAt(const void* address)
{
    HMODULE module = nullptr;
    // The first flag makes the call read the pointer as an address inside a module, not as a name,
    // hence the cast. The second leaves the module's reference count alone, so nothing has to be
    // released afterwards.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module))
        return {};
    wchar_t path[MAX_PATH * 2];
    const DWORD length = GetModuleFileNameW(module, path, static_cast<DWORD>(std::size(path)));
    // A path that does not fit is cut and reported with the buffer's full size, so a length of 520
    // counts as a failure.
    if (length == 0 || length >= std::size(path))
        return {};
    const std::wstring full(path, length);
    const auto slash = full.find_last_of(L"\\/");
    return slash == std::wstring::npos ? full : full.substr(slash + 1);
}

std::wstring DescribeFault(const EXCEPTION_RECORD& fault)
{
    const auto at = reinterpret_cast<std::uintptr_t>(fault.ExceptionAddress);
    const wchar_t* const name = FaultName(fault.ExceptionCode);
    std::wstring text = name != nullptr ? std::wstring(name) : L"External exception " + Hex(fault.ExceptionCode, 8);
    text += L" at address " + Address(at);
    if (const std::wstring module = ModuleNameAt(fault.ExceptionAddress); !module.empty())
        text += L" in module '" + module + L"'";
    text += L".";
    // Only the first NumberParameters entries of ExceptionInformation are filled in, so both
    // entries read here must be covered.
    if (fault.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && fault.NumberParameters >= 2)
        text += L" " + AccessKind(fault.ExceptionInformation[0]) + L" address " +
                Address(fault.ExceptionInformation[1]) + L".";
    return text;
}

void ThrowFault(const EXCEPTION_RECORD& fault)
{
    const auto at = reinterpret_cast<std::uintptr_t>(fault.ExceptionAddress);
    if (fault.ExceptionCode == EXCEPTION_ACCESS_VIOLATION)
        throw EAccessViolation(DescribeFault(fault), fault.ExceptionCode, at);
    throw EExternal(DescribeFault(fault), fault.ExceptionCode, at);
}

} // namespace rtl
