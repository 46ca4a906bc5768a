// Where an answer's text ends, found a vector at a time: the same place as a scan one code unit at a
// time for every kind of answer, at every alignment of the block, with the block's end against a page
// that may not be read.
#include "libcall/NulScan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <windows.h>

namespace korvane::tests
{
namespace
{

// Two pages, the second inaccessible: a read past the first page's end faults.
class GuardedPages
{
  public:
    GuardedPages()
        : base_(static_cast<unsigned char*>(
              VirtualAlloc(nullptr, 2 * PageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)))
    {
        DWORD old = 0;
        VirtualProtect(base_ + PageSize, PageSize, PAGE_NOACCESS, &old);
    }
    ~GuardedPages() { VirtualFree(base_, 0, MEM_RELEASE); }
    GuardedPages(const GuardedPages&) = delete;
    GuardedPages& operator=(const GuardedPages&) = delete;

    // Room for `count` units that end `gap` bytes before the inaccessible page.
    wchar_t* UnitsEndingBeforeGuard(std::size_t count, std::size_t gap) const
    {
        return reinterpret_cast<wchar_t*>(base_ + PageSize - gap - count * sizeof(wchar_t));
    }

    static constexpr std::size_t PageSize = 4096;

  private:
    unsigned char* base_;
};

std::size_t OneUnitAtATime(const wchar_t* units, std::size_t count)
{
    std::size_t at = 0;
    while (at < count && units[at] != L'\0')
        ++at;
    return at;
}

struct ScanCase
{
    const char* what;
    std::size_t count;
    std::size_t nulAt; // == count: no NUL in the range
};

const ScanCase scanCases[] = {
    {"empty range", 0, 0},
    {"no NUL, short", 5, 5},
    {"no NUL, one vector", 8, 8},
    {"no NUL, two vectors and a unit", 17, 17},
    {"no NUL, long", 1000, 1000},
    {"NUL in the first unit", 100, 0},
    {"NUL in the last unit", 100, 99},
    {"NUL in the last unit of a vector", 64, 15},
    {"NUL in the first unit of the second half of a step", 64, 24},
    {"NUL in the middle, long", 1500, 777},
    {"only a NUL", 1, 0},
};

TEST(NulScan, FindsTheFirstNulWhereverTheBlockStartsAndEnds)
{
    const GuardedPages pages;
    for (const ScanCase& c : scanCases)
        for (std::size_t gap = 0; gap < 32; gap += sizeof(wchar_t))
        {
            SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(gap) + " bytes before the guard page");
            wchar_t* const units = pages.UnitsEndingBeforeGuard(c.count, gap);
            for (std::size_t i = 0; i < c.count; ++i)
                units[i] = static_cast<wchar_t>(L'a' + i % 26);
            if (c.nulAt < c.count)
                units[c.nulAt] = L'\0';
            // A second NUL after the first changes nothing.
            if (c.nulAt + 3 < c.count)
                units[c.nulAt + 3] = L'\0';
            EXPECT_EQ(libcall::UnitsBeforeNul(units, c.count), c.nulAt);
            EXPECT_EQ(libcall::UnitsBeforeNul(units, c.count), OneUnitAtATime(units, c.count));
        }
}

// Code units whose bytes are zero one at a time are no NUL: only a whole zero unit is.
TEST(NulScan, AUnitWithOneZeroByteIsNoNul)
{
    const GuardedPages pages;
    const std::wstring text = {L'\x0100', L'\x0001', L'\xFF00', L'\x00FF', L'\x1000', L'\x0010',
                               L'\x0200', L'\x0002', L'\x0300', L'\x0003', L'\x0400', L'\x0004',
                               L'\x0500', L'\x0005', L'\x0600', L'\x0006', L'\x0700'};
    for (std::size_t gap = 0; gap < 32; gap += sizeof(wchar_t))
    {
        wchar_t* const units = pages.UnitsEndingBeforeGuard(text.size(), gap);
        text.copy(units, text.size());
        EXPECT_EQ(libcall::UnitsBeforeNul(units, text.size()), text.size()) << gap;
    }
}

} // namespace
} // namespace korvane::tests
