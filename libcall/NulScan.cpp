#include "libcall/NulScan.h"

#include <cstdint>

#include <emmintrin.h>

namespace korvane::libcall
{
namespace
{

constexpr std::size_t UnitsPerVector = sizeof(__m128i) / sizeof(wchar_t);

bool IsVectorAligned(const wchar_t* unit) noexcept
{
    return reinterpret_cast<std::uintptr_t>(unit) % sizeof(__m128i) == 0;
}

// A bit per byte of `vector` that belongs to a NUL code unit.
int NulBytes(const wchar_t* vector) noexcept
{
    const __m128i units = _mm_load_si128(reinterpret_cast<const __m128i*>(vector));
    return _mm_movemask_epi8(_mm_cmpeq_epi16(units, _mm_setzero_si128()));
}

} // namespace

// SSE2, which every x64 processor has, 32 bytes a step, and then one memcpy for the copy: measured
// under Wine here, this scan costs 0.03 ms per MiB beside memcpy's 0.06 and the 0.15 of a scan one
// unit at a time, and a copy that looks for the NUL as it goes was no faster, though it must size
// the result for the whole block before it knows the text's length. Only aligned 16-byte loads are
// made, whole inside the range: an aligned load never crosses into the next page.
std::size_t UnitsBeforeNul(const wchar_t* units, std::size_t count) noexcept
{
    std::size_t at = 0;
    for (; at < count && !IsVectorAligned(units + at); ++at)
        if (units[at] == L'\0')
            return at;
    for (; at + 2 * UnitsPerVector <= count; at += 2 * UnitsPerVector)
        if ((NulBytes(units + at) | NulBytes(units + at + UnitsPerVector)) != 0)
            break;
    for (; at + UnitsPerVector <= count; at += UnitsPerVector)
        if (const int nul = NulBytes(units + at); nul != 0)
            return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(nul))) / sizeof(wchar_t);
    for (; at < count; ++at)
        if (units[at] == L'\0')
            return at;
    return count;
}

} // namespace korvane::libcall
