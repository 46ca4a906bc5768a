#include "Floor.h"

#include "Measure.h"

#include "runtime/MemoryManager.h"

#include <cstdint>
#include <cstring>

#include <korvane_plugin.h>

namespace bench
{
namespace
{

constexpr wchar_t LibraryName[] = L"mySampleLibrary.dll";

template <typename Use> void CallLoaded(const wchar_t* input, Use use)
{
    const HMODULE library = LoadLibraryW(LibraryName);
    if (library == nullptr)
        throw BenchError("the floor found no mySampleLibrary.dll");
    const auto getMyText =
        reinterpret_cast<KorvaneGetMyTextFunction>(reinterpret_cast<void*>(GetProcAddress(library, "GetMyText")));
    wchar_t* const answer = getMyText != nullptr ? getMyText(input) : nullptr;
    if (answer != nullptr)
    {
        unsigned char* const block = reinterpret_cast<unsigned char*>(answer) - KORVANE_ANSWER_HEADER_SIZE;
        use(answer, block);
        rtl::TryFreeMem(block);
    }
    FreeLibrary(library);
    if (answer == nullptr)
        throw BenchError("the floor's call gave no answer");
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
        copy.length = (size - KORVANE_ANSWER_HEADER_SIZE) / sizeof(wchar_t) - 1;
        const std::size_t bytes = copy.length * sizeof(wchar_t);
        copy.units.reset(static_cast<wchar_t*>(std::malloc(bytes == 0 ? 1 : bytes)));
        if (copy.units == nullptr)
            throw BenchError("out of memory in the floor");
        std::memcpy(copy.units.get(), answer, bytes);
    });
    return copy;
}

} // namespace bench
