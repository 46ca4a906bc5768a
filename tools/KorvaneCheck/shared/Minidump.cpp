#include "tools/KorvaneCheck/shared/Minidump.h"

#include "tools/KorvaneCheck/shared/FileText.h"

namespace korvane::tools
{

std::wstring MinidumpPath(const std::wstring& folder, const std::wstring& library, std::wstring_view round)
{
    return FileNamedAfter(folder, library, L"-" + std::wstring(round) + L".dmp");
}

MinidumpWriter::MinidumpWriter() noexcept
    : dbghelp_(LoadLibraryExW(L"dbghelp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
{
    if (dbghelp_)
        writeDump_ =
            reinterpret_cast<WriteDump>(reinterpret_cast<void*>(GetProcAddress(dbghelp_.Get(), "MiniDumpWriteDump")));
}

bool MinidumpWriter::Write(HANDLE process, const std::wstring& path, EXCEPTION_POINTERS* fault,
                           DWORD faultThread) const noexcept
{
    if (writeDump_ == nullptr)
        return false;
    bool written = false;
    {
        const runtime::KernelHandleOwner file(
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            return false;
        MINIDUMP_EXCEPTION_INFORMATION exception{faultThread, fault, FALSE};
        // The threads' stacks and the data the faulting instructions pointed at: enough for a debugger to
        // show where each thread stood, small enough to attach to a report.
        const auto kind = static_cast<MINIDUMP_TYPE>(MiniDumpNormal | MiniDumpWithIndirectlyReferencedMemory |
                                                     MiniDumpWithThreadInfo | MiniDumpWithUnloadedModules);
        written = writeDump_(process, GetProcessId(process), file.Get(), kind, fault != nullptr ? &exception : nullptr,
                             nullptr, nullptr) != FALSE;
    }
    if (!written)
        DeleteFileW(path.c_str()); // no half-written file left for a debugger to choke on
    return written;
}

} // namespace korvane::tools
