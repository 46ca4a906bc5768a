#include "tools/KorvaneCheck/checks/Leftovers.h"

#include "runtime/errors/Errors.h"
#include "runtime/guard/FaultGuard.h"
#include "runtime/win32/HandleOwner.h"
#include "runtime/errors/LibraryFaultText.h"
#include "runtime/win32/ModuleName.h"
#include "runtime/win32/SystemFunction.h"
#include "tools/KorvaneCheck/shared/ConsoleText.h"
#include "tools/KorvaneCheck/shared/LoadedHeaders.h"
#include "tools/KorvaneCheck/shared/CheckReport.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cwchar>
#include <iterator>

#include <tlhelp32.h>

namespace korvane::tools
{
namespace
{

// How long a thread that is on its way out (ended by the library's DllMain at DLL_PROCESS_DETACH, say)
// gets to finish after the unload.
constexpr DWORD ThreadGraceMilliseconds = 250;

// NtQueryInformationThread's ThreadQuerySetWin32StartAddress: the address the thread was started at.
constexpr ULONG ThreadQuerySetWin32StartAddress = 9;
using QueryInformationThread = LONG(WINAPI*)(HANDLE, ULONG, void*, ULONG, ULONG*);

// Returns 0 when the function is missing or the query fails (a negative status); CheckThreadsLeft
// then still reports the thread, but without a start address.
std::uintptr_t StartAddress(HANDLE thread)
{
    static const auto query = runtime::SystemFunction<QueryInformationThread>(L"ntdll.dll", "NtQueryInformationThread");
    void* start = nullptr;
    if (query == nullptr || query(thread, ThreadQuerySetWin32StartAddress, &start, sizeof start, nullptr) < 0)
        return 0;
    return reinterpret_cast<std::uintptr_t>(start);
}

// Where an address is: in the unloaded library (by its offset), in a module still loaded, or nowhere.
bool IsSystemWorker(std::uintptr_t start)
{
    // Threads started in ntdll.dll, such as the system thread pool's workers, run code that stays
    // loaded, so CheckThreadsLeft does not count them against the library.
    return _wcsicmp(runtime::ModuleFileNameAt(reinterpret_cast<const void*>(start)).c_str(), L"ntdll.dll") == 0;
}

constexpr DWORD ProbeCode = 0xE04B4350; // "KCP": the checker's probe
constexpr std::size_t MaxDangling = 8;

// Kept at namespace scope because a vectored handler gets no argument of its own. danglingCount
// can pass MaxDangling, since it is raised before the limit is tested, so readers clamp it.
std::atomic<bool> probing{false};
std::array<std::uintptr_t, MaxDangling> dangling{};
std::atomic<std::size_t> danglingCount{0};

// Stands first in the list of vectored handlers while the probe runs. A call to a handler whose code
// is gone faults on the very instruction it jumps to; this handler then returns for it, with
// EXCEPTION_CONTINUE_SEARCH, to the system's loop over the handlers, which goes on to the next one.
LONG CALLBACK WatchProbe(EXCEPTION_POINTERS* pointers)
{
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    // Operation 8 is a failed instruction fetch, and the bad address equals the instruction's own:
    // the jump landed, but nothing ran there. The return address is therefore still on top of the
    // stack, which the faked return below depends on.
    const bool executedNothing = record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2 &&
                                 record.ExceptionInformation[0] == 8 &&
                                 record.ExceptionInformation[1] == reinterpret_cast<ULONG_PTR>(record.ExceptionAddress);
    if (!probing || !executedNothing)
        return EXCEPTION_CONTINUE_SEARCH;
    // Every exception while the watch stands meets the same handlers: the probe, and the C++ exception
    // that reports it. Each handler is named once.
    const std::uintptr_t address = record.ExceptionInformation[1];
    const std::size_t known = std::min(danglingCount.load(), MaxDangling);
    if (std::find(dangling.begin(), dangling.begin() + known, address) == dangling.begin() + known)
    {
        const std::size_t index = danglingCount.fetch_add(1);
        // The ninth different address gets index 8 and has no slot, so its fault is passed on
        // instead of being hidden.
        if (index >= MaxDangling)
            return EXCEPTION_CONTINUE_SEARCH; // the process ends: too many to be handlers
        dangling[index] = address;
    }
    CONTEXT& context = *pointers->ContextRecord;
    // Does by hand what a handler's own `ret` would: takes the return address from the top of the
    // stack, then pops its 8 bytes. Rip must be read before Rsp moves. Rax carries the handler's
    // answer.
    context.Rip = *reinterpret_cast<const DWORD64*>(context.Rsp);
    context.Rsp += sizeof(DWORD64);
    context.Rax = static_cast<DWORD64>(EXCEPTION_CONTINUE_SEARCH);
    return EXCEPTION_CONTINUE_EXECUTION;
}

// RaiseException returns only if some handler continued the execution, so a non-null result tells
// CheckHandlersLeft just that; otherwise the exception leaves through the guard.
void* RaiseProbe(const void*)
{
    RaiseException(ProbeCode, 0, 0, nullptr);
    return reinterpret_cast<void*>(1); // reached only when a handler continued the probe
}

class ProbeWatch
{
  public:
    // The 1 puts the watch at the front of the list. Behind a dangling handler it would come too
    // late: the fault would call that handler again before it reached the watch.
    ProbeWatch() noexcept : handler_(AddVectoredExceptionHandler(1, &WatchProbe)) { probing = true; }
    ~ProbeWatch()
    {
        probing = false;
        if (handler_ != nullptr)
            RemoveVectoredExceptionHandler(handler_);
    }
    // A copy would remove the same handler a second time.
    ProbeWatch(const ProbeWatch&) = delete;
    ProbeWatch& operator=(const ProbeWatch&) = delete;

  private:
    void* handler_;
};

} // namespace

// The saved range is tested first because the unloaded library is no longer among the modules.
// With base 0x180000000, address 0x180001234 is offset 0x1234.
std::wstring Whereabouts(std::uintptr_t address, const LibraryImage& image)
{
    const std::wstring at = runtime::AddressText(address);
    if (image.Contains(address))
        return at + L", in the unloaded " + image.name + L" (" + image.name + L"+0x" + Hex(address - image.base, 1) +
               L")";
    const std::wstring module = runtime::ModuleFileNameAt(reinterpret_cast<const void*>(address));
    if (!module.empty())
        return at + L" in " + module;
    return at + L", in memory that belongs to no module now";
}

// Call it while the library is still loaded: the size is read from its mapped headers, which go
// with the unload.
LibraryImage LibraryImage::Of(HMODULE library)
{
    LibraryImage image;
    image.base = reinterpret_cast<std::uintptr_t>(library);
    image.size = LoadedHeaders(library).OptionalHeader.SizeOfImage;
    image.name = runtime::ModuleFileName(library);
    return image;
}

std::vector<DWORD> ThreadIds()
{
    std::vector<DWORD> ids;
    const runtime::KernelHandleOwner snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot)
        return ids;
    // A thread snapshot covers the whole system whatever process id it is given, so the owner is
    // compared here.
    const DWORD process = GetCurrentProcessId();
    THREADENTRY32 entry{};
    // Thread32First fails unless the size is set beforehand.
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot.Get(), &entry); more; more = Thread32Next(snapshot.Get(), &entry))
        if (entry.th32OwnerProcessID == process)
            ids.push_back(entry.th32ThreadID);
    return ids;
}

void CheckThreadsLeft(const std::vector<DWORD>& before, const LibraryImage& image,
                      const std::vector<runtime::LateCallRecord>& lateCalls, CheckReport& report)
{
    std::vector<std::pair<DWORD, runtime::KernelHandleOwner>> fresh;
    for (const DWORD id : ThreadIds())
        if (std::find(before.begin(), before.end(), id) == before.end())
            fresh.emplace_back(id, OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, id));

    const ULONGLONG deadline = GetTickCount64() + ThreadGraceMilliseconds;
    std::vector<std::wstring> left;
    for (const auto& [id, thread] : fresh)
    {
        if (!thread)
            continue; // gone before it could be opened
        const ULONGLONG now = GetTickCount64();
        const DWORD wait = now < deadline ? static_cast<DWORD>(deadline - now) : 0;
        if (WaitForSingleObject(thread.Get(), wait) != WAIT_TIMEOUT)
            continue;
        const std::uintptr_t start = StartAddress(thread.Get());
        if (start != 0 && IsSystemWorker(start))
            continue;
        std::wstring text = L"thread " + std::to_wstring(id);
        if (start != 0)
            text += L" started at " + Whereabouts(start, image);
        left.push_back(text + L" still running");
    }
    // A thread of the library's that ran on into its code once that was gone: the guard ended it.
    for (const runtime::LateCallRecord& late : lateCalls)
        if (std::find(before.begin(), before.end(), late.thread) == before.end() &&
            std::none_of(fresh.begin(), fresh.end(), [&](const auto& thread) {
                return thread.first == late.thread && thread.second &&
                       WaitForSingleObject(thread.second.Get(), 0) == WAIT_TIMEOUT;
            }))
            left.push_back(L"thread " + std::to_wstring(late.thread) + L", which ran on into " + late.library +
                           L" at +0x" + Hex(late.offset, 1) + L" after the unload, where Korvane's guard ended it");
    if (left.empty())
    {
        report.Check(CheckId::NoThreadLeft, true, L"none");
        return;
    }
    report.Check(CheckId::NoThreadLeft, false,
                 std::to_wstring(left.size()) + L" left: " + Enumeration(left) +
                     L" (once the library is gone its code is too: such a thread faults when it next runs; Korvane "
                     L"ends it, but a library ends its threads before its DllMain returns from DLL_PROCESS_DETACH)");
}

void CheckHandlersLeft(const LibraryImage& image, CheckReport& report)
{
    danglingCount = 0;
    bool reachedGuard = false;
    bool continued = false;
    std::uint32_t otherCode = 0;
    {
        const ProbeWatch watch;
        const runtime::FloatingPointState settings = runtime::FloatingPointState::Current();
        try
        {
            continued =
                runtime::CallGuarded(reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&RaiseProbe)), nullptr, settings)
                    .AnswerOrThrow() != nullptr;
        }
        catch (const runtime::LibraryFault& fault)
        {
            reachedGuard = fault.Record().code == ProbeCode;
            otherCode = fault.Record().code;
        }
    }
    const std::size_t found = std::min(danglingCount.load(), MaxDangling);
    if (found != 0)
    {
        std::vector<std::wstring> where;
        for (std::size_t i = 0; i < found; ++i)
            where.push_back(Whereabouts(dangling[i], image));
        report.Check(CheckId::NoHandlerLeft, false,
                     (found == 1 ? L"a handler at " : L"handlers at ") + Enumeration(where) +
                         L": the next exception anywhere in Korvane jumps into memory that is gone");
        return;
    }
    if (continued)
        report.Check(CheckId::NoHandlerLeft, false,
                     L"a handler that answered the checker's probe exception with EXCEPTION_CONTINUE_EXECUTION");
    else if (!reachedGuard)
        report.Check(CheckId::NoHandlerLeft, false,
                     L"the checker's probe exception came back as exception " + Hex(otherCode, 8));
    else
        report.Check(CheckId::NoHandlerLeft, true,
                     L"none (a probe exception raised after the unload met no handler of the library)");
}

} // namespace korvane::tools
