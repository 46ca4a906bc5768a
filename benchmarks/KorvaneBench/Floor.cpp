/*
 * Loads the library, calls its text function once and unloads it again, leaving the work on the
 * answer to a callable. Both entry points take this one path and differ only in that callable: one
 * does nothing, the other copies the text out while its block still exists.
 */
#include "benchmarks/KorvaneBench/Floor.h"

#include "benchmarks/KorvaneBench/Measure.h"

#include "libcall/LibraryContract.h"
#include "runtime/win32/HandleOwner.h"
#include "runtime/memory/MemoryManager.h"

#include <cstdint>
#include <cstring>

#include <korvane_plugin.h>

namespace korvane::benchmarks
{
namespace
{

template <typename Use> void CallLoaded(const wchar_t* input, Use use)
{
    // Declared first, so that the library is unloaded after its answer's block has been released.
    const runtime::ModuleOwner library(LoadLibraryW(libcall::LibraryFileName));
    if (!library)
        throw BenchError("the floor found no mySampleLibrary.dll");
    const auto getMyText =
        reinterpret_cast<KorvaneGetMyTextFunction>(reinterpret_cast<void*>(GetProcAddress(library.Get(), "GetMyText")));
    wchar_t* const answer = getMyText != nullptr ? getMyText(input) : nullptr;
    if (answer == nullptr)
        throw BenchError("the floor's call gave no answer");
    unsigned char* const block = reinterpret_cast<unsigned char*>(answer) - KORVANE_ANSWER_HEADER_SIZE;
    // The block is released right after this, so `use` must not keep either pointer.
    use(answer, block);
    runtime::TryRelease(block);
}

} // namespace

void FloorCall(const wchar_t* input)
{
    CallLoaded(input, [](const wchar_t*, const unsigned char*) {});
}

FloorAnswer FloorCallWithCopy(const wchar_t* input)
{
    FloorAnswer copy;
    CallLoaded(input, [&copy](const wchar_t* answer, const unsigned char* block) {
        std::uint32_t size = 0;
        std::memcpy(&size, block, sizeof size);
        // The size counts the header, the text and its closing NUL: for three letters it is the
        // header plus 8 bytes, and 8 / 2 - 1 gives 3.
        copy.length = (size - KORVANE_ANSWER_HEADER_SIZE) / sizeof(wchar_t) - 1;
        copy.units = std::make_unique_for_overwrite<wchar_t[]>(copy.length == 0 ? 1 : copy.length);
        // The NUL is not copied, so readers must go by `length`.
        std::memcpy(copy.units.get(), answer, copy.length * sizeof(wchar_t));
    });
    return copy;
}

} // namespace korvane::benchmarks
