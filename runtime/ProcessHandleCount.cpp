/*
 * Counts a process's handles by copying the whole system's handle table into a buffer, enlarged
 * until the table fits, and then matching each entry's process id.
 */
#include "runtime/ProcessHandleCount.h"

#include "runtime/Errors.h"
#include "runtime/SystemFunction.h"

#include <algorithm>
#include <string>
#include <vector>

namespace korvane::runtime
{
namespace
{

// The layout of SystemExtendedHandleInformation, which the SDK headers do not declare.
constexpr ULONG SystemExtendedHandleInformation = 64;
constexpr LONG StatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);

// The fields must match the system's layout byte for byte, 40 bytes per entry in a 64-bit build,
// or the walk over the table reads the wrong ids.
struct HandleEntry
{
    void* object;
    ULONG_PTR processId;
    ULONG_PTR handleValue;
    ULONG grantedAccess;
    USHORT creatorBackTraceIndex;
    USHORT objectTypeIndex;
    ULONG handleAttributes;
    ULONG reserved;
};

struct HandleTable
{
    ULONG_PTR count;
    ULONG_PTR reserved;
    HandleEntry entries[1];
};

using QuerySystemInformation = LONG(WINAPI*)(ULONG, void*, ULONG, ULONG*);

} // namespace

std::size_t CountProcessHandles(DWORD processId)
{
    static const auto query = SystemFunction<QuerySystemInformation>(L"ntdll.dll", "NtQuerySystemInformation");
    if (query == nullptr)
        throw Error(L"ntdll has no NtQuerySystemInformation");
    // ULONG_PTR elements keep the table aligned for its pointer-sized fields.
    std::vector<ULONG_PTR> buffer(1 << 16);
    for (;;)
    {
        ULONG needed = 0;
        const ULONG bytes = static_cast<ULONG>(buffer.size() * sizeof(ULONG_PTR));
        const LONG status = query(SystemExtendedHandleInformation, buffer.data(), bytes, &needed);
        if (status == StatusInfoLengthMismatch)
        {
            // The table can grow between two calls, so 1024 spare elements are added to the size
            // asked for. With 65536 elements of 8 bytes and 2000000 bytes needed, the choice is
            // between 131072 and 251024, and the larger wins.
            buffer.resize(std::max<std::size_t>(buffer.size() * 2, needed / sizeof(ULONG_PTR) + 1024));
            continue;
        }
        if (status < 0)
            throw Error(L"the system's handle table cannot be read (status " + std::to_wstring(status) + L")");
        break;
    }
    const auto* const table = reinterpret_cast<const HandleTable*>(buffer.data());
    std::size_t count = 0;
    for (ULONG_PTR i = 0; i < table->count; ++i)
        if (table->entries[i].processId == processId)
            ++count;
    return count;
}

} // namespace korvane::runtime
