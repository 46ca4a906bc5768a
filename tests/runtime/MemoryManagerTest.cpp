// The memory manager, directly and through the exports that libraries use.
#include "inspect/ProcessStart.h"
#include "runtime/errors/Errors.h"
#include "runtime/win32/HandleOwner.h"
#include "runtime/memory/MemoryManager.h"

#include <korvane_plugin.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace korvane::tests
{
namespace
{

// Passes only when Release throws InvalidPointer with exactly this message. FAIL() returns from
// this helper alone, so the calling test runs on, and an exception of another type leaves the
// helper for the test framework to report.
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
    // A lookup knows a block by its start only: four bytes into the 100 there is no size to
    // report.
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
    // The pattern lets the check of byte 4 below show that the refused release wrote nothing
    // there.
    std::memset(block, 0x5A, 64);

    ExpectInvalidPointer(&onTheStack);
    ExpectInvalidPointer(const_cast<char*>(inStaticStorage));
    ExpectInvalidPointer(nullptr);
    ExpectInvalidPointer(static_cast<char*>(block) + 4); // inside a live block
    // The refusal left the block alone.
    ASSERT_EQ(runtime::LiveBlockSize(block), 64u);
    EXPECT_EQ(static_cast<unsigned char*>(block)[4], 0x5A);

    runtime::Release(block);
    // This test calls Allocate no more after the release, so the address does not belong to a
    // newer block.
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
    // The exported function answers with a status where runtime::Release throws: zero for a
    // released block, nonzero for a foreign address or a block already released.
    EXPECT_NE(release(&foreign), 0);
    EXPECT_EQ(release(block), 0);
    EXPECT_NE(release(block), 0);
}

TEST(MemoryManager, ServesLibrariesOnAnyThread)
{
    const std::size_t before = runtime::LiveBlockCount();
    std::vector<std::thread> threads;
    threads.reserve(4);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            const KorvaneAllocFunction alloc = KorvaneHostAlloc();
            const KorvaneFreeFunction release = KorvaneHostFree();
            std::vector<void*> blocks;
            for (int round = 0; round < 20; ++round)
            {
                // Sizes run from 16 to 215 bytes and are shifted by the thread's number: at i =
                // 199 thread 0 asks for 215 bytes and thread 3 for 16 + 202 % 200 = 18. A thread
                // holds 500 blocks before it starts to release them.
                for (int i = 0; i < 500; ++i)
                    blocks.push_back(alloc(static_cast<std::uint32_t>(16 + (i + t) % 200)));
                for (void* block : blocks)
                    ASSERT_EQ(release(block), 0);
                // Without this the next round would release the addresses of this round a second
                // time.
                blocks.clear();
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(runtime::LiveBlockCount(), before);
}

// Taking an answer's block over is one step: once detached, no other path can release it, and it is
// given back to the heap exactly once.
TEST(MemoryManager, DetachedBlockIsNoLongerLive)
{
    const std::size_t before = runtime::LiveBlockCount();
    void* const block = runtime::Allocate(32);
    // Detaching returns the size and takes the block out of the live ones in the same call, so the
    // second attempt finds nothing.
    EXPECT_EQ(runtime::DetachBlock(block), 32u);
    EXPECT_FALSE(runtime::DetachBlock(block).has_value());
    EXPECT_FALSE(runtime::LiveBlockSize(block).has_value());
    EXPECT_NE(KorvaneHostFree()(block), 0);
    EXPECT_EQ(runtime::LiveBlockCount(), before);
    // The live count is back to its start although the memory is still held: a detached block has
    // to be given back by this call, since the export has just refused it.
    runtime::ReleaseDetached(block);
}

// Many threads race to take the same blocks over: each block goes to exactly one of them.
TEST(MemoryManager, OneTakerPerBlock)
{
    constexpr int blocks = 2000;
    std::vector<void*> live;
    live.reserve(blocks);
    for (int i = 0; i < blocks; ++i)
        live.push_back(runtime::Allocate(8));
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    threads.reserve(4);
    // Each of the four threads tries all 2000 blocks, 8000 attempts in all, of which 2000 must
    // succeed. The vector is only read while they run, so the counter alone has to be atomic.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (void* block : live)
                if (runtime::DetachBlock(block))
                    ++taken;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(taken.load(), blocks);
    for (void* block : live)
        runtime::ReleaseDetached(block);
}

std::string ReportText(const std::wstring& path)
{
    const runtime::KernelHandleOwner file(
        CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file)
        return "no report";
    char text[64] = "";
    // Stays 0 if the read fails, and the result is then an empty text. At most 63 bytes are read.
    DWORD read = 0;
    ::ReadFile(file.Get(), text, sizeof text - 1, &read, nullptr);
    return std::string(text, read);
}

// A library still loaded when the process ends releases its block from DLL_PROCESS_DETACH, which
// comes after the host's static objects are destroyed: the memory manager is still there for it.
TEST(MemoryManager, OutlivesLibrariesReleasingAtProcessExit)
{
    const std::wstring report = L"late-release-report.txt";
    // A report left by an earlier run would pass for this one's.
    DeleteFileW(report.c_str());
    SetEnvironmentVariableW(L"KORVANE_LATE_RELEASE_REPORT", report.c_str());
    // Kept in a writable string because CreateProcessW may change the command line it is given.
    std::wstring commandLine = L"LateReleaseHost.exe " KORVANE_LATE_RELEASE_FIXTURE;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(inspect::StartProcessPatiently(nullptr, commandLine.data(), FALSE, 0, nullptr, &startup, &started));
    // Both handles get owners before the next assertion, which returns from the test when it
    // fails.
    const runtime::KernelHandleOwner process(started.hProcess);
    const runtime::KernelHandleOwner thread(started.hThread);
    ASSERT_EQ(WaitForSingleObject(process.Get(), 30000), WAIT_OBJECT_0);
    // Starts at 1 so that a failed query does not look like success.
    DWORD exitCode = 1;
    GetExitCodeProcess(process.Get(), &exitCode);
    SetEnvironmentVariableW(L"KORVANE_LATE_RELEASE_REPORT", nullptr);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(ReportText(report), "released");
}

// The kit's helper, run inside a host, builds exactly the counted layout the program expects.
TEST(PluginKit, BuildsAnAnswerInTheHostsCountedLayout)
{
    const wchar_t text[] = L"Zażółć 😀";
    // wcslen counts code units: six letters, a space and the emoji's surrogate pair make 9, so the
    // block checked below has 4 + 10 * 2 = 24 bytes with its header and terminator.
    const std::size_t length = std::wcslen(text);
    wchar_t* const answer = KorvaneMakeAnswer(text, length);
    ASSERT_NE(answer, nullptr);
    // The answer points at its text; the block, which the memory manager knows by its start,
    // begins one header earlier.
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
