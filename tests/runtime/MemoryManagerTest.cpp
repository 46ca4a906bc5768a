// The memory manager, directly and through the exports that libraries use.
#include "runtime/Errors.h"
#include "runtime/MemoryManager.h"

#include <korvane_plugin.h>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

namespace korvane::tests
{
namespace
{

void ExpectInvalidPointer(void* address)
{
    try
    {
        runtime::Release(address);
        FAIL() << "released an address that is no live block";
    }
    catch (const runtime::InvalidPointer& e)
    {
        EXPECT_EQ(e.Message(), L"Invalid pointer operation");
    }
}

TEST(MemoryManager, KnowsEveryLiveBlockAndItsSize)
{
    const std::size_t before = runtime::LiveBlockCount();
    void* const block = runtime::Allocate(100);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(runtime::LiveBlockSize(block), 100u);
    EXPECT_EQ(runtime::LiveBlockCount(), before + 1);
    EXPECT_FALSE(runtime::LiveBlockSize(static_cast<char*>(block) + 4).has_value());
    runtime::Release(block);
    EXPECT_FALSE(runtime::LiveBlockSize(block).has_value());
    EXPECT_EQ(runtime::LiveBlockCount(), before);
}

TEST(MemoryManager, RefusesEveryAddressThatIsNoLiveBlock)
{
    int onTheStack = 0;
    static const char inStaticStorage[16] = "not a block";
    void* const block = runtime::Allocate(64);
    std::memset(block, 0x5A, 64);

    ExpectInvalidPointer(&onTheStack);
    ExpectInvalidPointer(const_cast<char*>(inStaticStorage));
    ExpectInvalidPointer(nullptr);
    ExpectInvalidPointer(static_cast<char*>(block) + 4); // inside a live block
    // The refusal left the block alone.
    ASSERT_EQ(runtime::LiveBlockSize(block), 64u);
    EXPECT_EQ(static_cast<unsigned char*>(block)[4], 0x5A);

    runtime::Release(block);
    ExpectInvalidPointer(block); // released twice
}

TEST(MemoryManager, ExportsItselfToLibraries)
{
    const KorvaneAllocFunction alloc = KorvaneHostAlloc();
    const KorvaneFreeFunction release = KorvaneHostFree();
    ASSERT_NE(alloc, nullptr);
    ASSERT_NE(release, nullptr);

    void* const block = alloc(10);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(runtime::LiveBlockSize(block), 10u);
    int foreign = 0;
    EXPECT_NE(release(&foreign), 0);
    EXPECT_EQ(release(block), 0);
    EXPECT_NE(release(block), 0);
}

TEST(MemoryManager, ServesLibrariesOnAnyThread)
{
    const std::size_t before = runtime::LiveBlockCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            const KorvaneAllocFunction alloc = KorvaneHostAlloc();
            const KorvaneFreeFunction release = KorvaneHostFree();
            std::vector<void*> blocks;
            for (int round = 0; round < 20; ++round)
            {
                for (int i = 0; i < 500; ++i)
                    blocks.push_back(alloc(static_cast<std::uint32_t>(16 + (i + t) % 200)));
                for (void* block : blocks)
                    ASSERT_EQ(release(block), 0);
                blocks.clear();
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(runtime::LiveBlockCount(), before);
}

// The kit's helper, run inside a host, builds exactly the counted layout the program expects.
TEST(PluginKit, BuildsAnAnswerInTheHostsCountedLayout)
{
    const wchar_t text[] = L"Zażółć 😀";
    const std::size_t length = std::wcslen(text);
    wchar_t* const answer = KorvaneMakeAnswer(text, length);
    ASSERT_NE(answer, nullptr);
    void* const block = reinterpret_cast<char*>(answer) - KORVANE_ANSWER_HEADER_SIZE;
    const auto size = runtime::LiveBlockSize(block);
    ASSERT_TRUE(size.has_value());
    std::uint32_t header = 0;
    std::memcpy(&header, block, sizeof header);
    EXPECT_EQ(header, *size);
    EXPECT_EQ(*size, 4 + (length + 1) * sizeof(wchar_t));
    EXPECT_EQ(std::wstring(answer), text);
    runtime::Release(block);

    wchar_t* const empty = KorvaneMakeAnswer(L"", 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], L'\0');
    runtime::Release(reinterpret_cast<char*>(empty) - KORVANE_ANSWER_HEADER_SIZE);
}

} // namespace
} // namespace korvane::tests
