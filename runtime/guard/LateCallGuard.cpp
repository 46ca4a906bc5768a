#include "runtime/guard/LateCallGuard.h"

#include <array>
#include <atomic>
#include <cwchar>
#include <mutex>

namespace korvane::runtime
{
namespace
{

// A range where an unloaded library lay. Written by the session's thread under the lock, read by the
// exception handler on any thread without it: each field is read only once `size` says it is set.
struct UnloadedRange
{
    std::atomic<std::uintptr_t> base{0};
    std::atomic<std::size_t> size{0};
    std::atomic<DWORD> reportTo{0};
    std::atomic<bool> reported{false};
    wchar_t name[MAX_PATH]{};
};

// The libraries unloaded last; an older one's range is given up for a newer one's.
constexpr std::size_t WatchedRanges = 64;

// A late call caught by the handler, waiting to be taken.
struct CaughtCall
{
    enum : int
    {
        Empty,
        Writing,
        Full,
    };
    std::atomic<int> state{Empty};
    std::uintptr_t address = 0;
    std::size_t range = 0;
    DWORD thread = 0;
};
constexpr std::size_t WaitingCalls = 16;

struct Guard
{
    std::mutex lock;
    std::array<UnloadedRange, WatchedRanges> ranges;
    std::size_t next = 0;
    std::array<CaughtCall, WaitingCalls> caught;
    void* handler = nullptr;
};

Guard& TheGuard()
{
    static Guard guard;
    return guard;
}

bool IsMappedCode(std::uintptr_t address) noexcept
{
    MEMORY_BASIC_INFORMATION memory{};
    if (VirtualQuery(reinterpret_cast<const void*>(address), &memory, sizeof memory) == 0)
        return false;
    constexpr DWORD executable = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return memory.State == MEM_COMMIT && memory.Type == MEM_IMAGE && (memory.Protect & executable) != 0;
}

std::optional<std::size_t> RangeOf(Guard& guard, std::uintptr_t address) noexcept
{
    for (std::size_t i = 0; i < WatchedRanges; ++i)
    {
        const std::size_t size = guard.ranges[i].size.load();
        const std::uintptr_t base = guard.ranges[i].base.load();
        if (size != 0 && address >= base && address - base < size)
            return i;
    }
    return std::nullopt;
}

void Keep(Guard& guard, std::size_t range, std::uintptr_t address) noexcept
{
    UnloadedRange& unloaded = guard.ranges[range];
    if (unloaded.reported.exchange(true))
        return;
    for (CaughtCall& call : guard.caught)
    {
        int empty = CaughtCall::Empty;
        if (!call.state.compare_exchange_strong(empty, CaughtCall::Writing))
            continue;
        call.address = address;
        call.range = range;
        call.thread = GetCurrentThreadId();
        call.state.store(CaughtCall::Full);
        break;
    }
    PostThreadMessageW(unloaded.reportTo.load(), WM_NULL, 0, 0);
}

void ExitThisThread()
{
    ExitThread(0);
}

// Stands first among the vectored handlers. Only an attempt to run code where an unloaded library lay,
// with nothing loaded there since, is its concern.
LONG CALLBACK CatchLateCall(EXCEPTION_POINTERS* pointers)
{
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    CONTEXT& context = *pointers->ContextRecord;
    if (record.ExceptionCode != EXCEPTION_ACCESS_VIOLATION || record.NumberParameters < 2 ||
        record.ExceptionInformation[0] != 8 || record.ExceptionInformation[1] != context.Rip)
        return EXCEPTION_CONTINUE_SEARCH;
    Guard& guard = TheGuard();
    const auto range = RangeOf(guard, context.Rip);
    if (!range || IsMappedCode(context.Rip))
        return EXCEPTION_CONTINUE_SEARCH;
    Keep(guard, *range, context.Rip);
    const auto returnAddress = *reinterpret_cast<const std::uintptr_t*>(context.Rsp);
    if (IsMappedCode(returnAddress) && !RangeOf(guard, returnAddress))
    {
        // Called: return 0 to the caller, as if the function had done nothing.
        context.Rip = returnAddress;
        context.Rsp += sizeof(std::uintptr_t);
        context.Rax = 0;
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    if (GetCurrentThreadId() == guard.ranges[*range].reportTo.load())
        return EXCEPTION_CONTINUE_SEARCH;
    // A thread of the library's own, running on where its code was: it ends here. The stack is set as
    // at a function's entry.
    context.Rsp = (context.Rsp & ~std::uintptr_t{15}) - sizeof(std::uintptr_t);
    context.Rip = reinterpret_cast<std::uintptr_t>(&ExitThisThread);
    return EXCEPTION_CONTINUE_EXECUTION;
}

} // namespace

void WatchUnloadedLibrary(std::uintptr_t base, std::size_t size, const std::wstring& name, DWORD reportTo)
{
    Guard& guard = TheGuard();
    const std::lock_guard hold(guard.lock);
    if (guard.handler == nullptr)
        guard.handler = AddVectoredExceptionHandler(1, &CatchLateCall);
    UnloadedRange& range = guard.ranges[guard.next];
    guard.next = (guard.next + 1) % WatchedRanges;
    range.size.store(0);
    range.base.store(base);
    range.reportTo.store(reportTo);
    range.reported.store(false);
    std::wcsncpy(range.name, name.c_str(), MAX_PATH - 1);
    range.name[MAX_PATH - 1] = L'\0';
    range.size.store(size);
}

void ForgetUnloadedRange(std::uintptr_t base, std::size_t size) noexcept
{
    Guard& guard = TheGuard();
    for (UnloadedRange& range : guard.ranges)
    {
        const std::size_t watched = range.size.load();
        const std::uintptr_t start = range.base.load();
        if (watched != 0 && start < base + size && base < start + watched)
            range.size.store(0);
    }
}

std::optional<LateCallRecord> TakeLateCall()
{
    Guard& guard = TheGuard();
    for (CaughtCall& call : guard.caught)
    {
        if (call.state.load() != CaughtCall::Full)
            continue;
        const UnloadedRange& range = guard.ranges[call.range];
        LateCallRecord taken{range.name, call.address, call.address - range.base.load(), call.thread};
        call.state.store(CaughtCall::Empty);
        return taken;
    }
    return std::nullopt;
}

} // namespace korvane::runtime
