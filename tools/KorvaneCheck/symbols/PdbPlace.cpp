#include "tools/KorvaneCheck/symbols/PdbPlace.h"

#include <memory>
#include <mutex>

#include "runtime/win32/HandleOwner.h"

#include <windows.h>
// After windows.h, which it needs; only for the types of the functions looked up below.
#include <dbghelp.h>

namespace korvane::tools
{
namespace
{

using SymGetOptionsFunction = DWORD(WINAPI*)();
using SymSetOptionsFunction = DWORD(WINAPI*)(DWORD);
using SymInitializeWFunction = BOOL(WINAPI*)(HANDLE, PCWSTR, BOOL);
using SymCleanupFunction = BOOL(WINAPI*)(HANDLE);
using SymLoadModuleExWFunction = DWORD64(WINAPI*)(HANDLE, HANDLE, PCWSTR, PCWSTR, DWORD64, DWORD, PMODLOAD_DATA, DWORD);
using SymFromAddrWFunction = BOOL(WINAPI*)(HANDLE, DWORD64, PDWORD64, PSYMBOL_INFOW);
using SymGetLineFromAddrW64Function = BOOL(WINAPI*)(HANDLE, DWORD64, PDWORD, PIMAGEHLP_LINEW64);

// The symbol library's functions serve one caller at a time in a process.
std::mutex symbolLibraryUse;

template <typename Function> Function Export(HMODULE module, const char* name)
{
    // Through void*: a FARPROC cast straight to another function type draws a warning.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

std::wstring SystemLibraryPath(const wchar_t* name)
{
    std::wstring path(MAX_PATH, L'\0');
    const UINT length = GetSystemDirectoryW(path.data(), static_cast<UINT>(path.size()));
    if (length == 0 || length >= path.size())
        return {};
    path.resize(length);
    return path + L"\\" + name;
}

std::wstring FolderOf(const std::wstring& path)
{
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size())
    {
        full.resize(length);
        length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    }
    full.resize(length < full.size() ? length : 0);
    const std::size_t separator = full.find_last_of(L"\\/");
    return separator == std::wstring::npos ? std::wstring() : full.substr(0, separator);
}

struct SymbolLibrary
{
    runtime::ModuleOwner module;
    SymGetOptionsFunction getOptions = nullptr;
    SymSetOptionsFunction setOptions = nullptr;
    SymInitializeWFunction initialize = nullptr;
    SymCleanupFunction cleanup = nullptr;
    SymLoadModuleExWFunction loadModule = nullptr;
    SymFromAddrWFunction fromAddress = nullptr;
    SymGetLineFromAddrW64Function lineFromAddress = nullptr;

    static std::optional<SymbolLibrary> Load()
    {
        const std::wstring path = SystemLibraryPath(L"dbghelp.dll");
        SymbolLibrary library;
        library.module = runtime::ModuleOwner(path.empty() ? nullptr : LoadLibraryW(path.c_str()));
        const HMODULE module = library.module.Get();
        if (module == nullptr)
            return std::nullopt;
        library.getOptions = Export<SymGetOptionsFunction>(module, "SymGetOptions");
        library.setOptions = Export<SymSetOptionsFunction>(module, "SymSetOptions");
        library.initialize = Export<SymInitializeWFunction>(module, "SymInitializeW");
        library.cleanup = Export<SymCleanupFunction>(module, "SymCleanup");
        library.loadModule = Export<SymLoadModuleExWFunction>(module, "SymLoadModuleExW");
        library.fromAddress = Export<SymFromAddrWFunction>(module, "SymFromAddrW");
        library.lineFromAddress = Export<SymGetLineFromAddrW64Function>(module, "SymGetLineFromAddrW64");
        if (!library.getOptions || !library.setOptions || !library.initialize || !library.cleanup ||
            !library.loadModule || !library.fromAddress || !library.lineFromAddress)
            return std::nullopt;
        return library;
    }
};

// The library's options are its process's: ours hold for one look-up and the caller's come back after.
class OptionsKept
{
  public:
    OptionsKept(const SymbolLibrary& library, DWORD options) : library_(library), saved_(library.getOptions())
    {
        library_.setOptions(options);
    }
    ~OptionsKept() { library_.setOptions(saved_); }
    OptionsKept(const OptionsKept&) = delete;
    OptionsKept& operator=(const OptionsKept&) = delete;

  private:
    const SymbolLibrary& library_;
    DWORD saved_;
};

// One session of the symbol library on a process handle of its own: the library keys its sessions by
// handle, so this one meets no other user's (say, a minidump writer's) modules.
class SymbolSession
{
  public:
    SymbolSession(const SymbolLibrary& library, const std::wstring& searchPath) : library_(library)
    {
        HANDLE process = nullptr;
        if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &process, 0, FALSE,
                             DUPLICATE_SAME_ACCESS))
            return;
        process_ = runtime::KernelHandleOwner(process);
        started_ = library.initialize(process, searchPath.empty() ? nullptr : searchPath.c_str(), FALSE) != FALSE;
    }
    ~SymbolSession()
    {
        if (started_)
            library_.cleanup(process_.Get());
    }
    SymbolSession(const SymbolSession&) = delete;
    SymbolSession& operator=(const SymbolSession&) = delete;

    bool Started() const noexcept { return started_; }
    HANDLE Process() const noexcept { return process_.Get(); }

  private:
    const SymbolLibrary& library_;
    runtime::KernelHandleOwner process_;
    bool started_ = false;
};

// SYMBOL_INFOW ends in the first character of the name; the room for the rest follows it.
struct SymbolWithName
{
    SYMBOL_INFOW info;
    wchar_t rest[MAX_SYM_NAME];
};

std::optional<CodePlace> Query(const SymbolLibrary& library, HANDLE process, DWORD64 address)
{
    auto symbol = std::make_unique<SymbolWithName>();
    symbol->info.SizeOfStruct = sizeof(SYMBOL_INFOW);
    symbol->info.MaxNameLen = MAX_SYM_NAME;
    DWORD64 displacement = 0;
    if (!library.fromAddress(process, address, &displacement, &symbol->info))
        return std::nullopt;
    // The nearest symbol below may end before the address: then the address is in no function.
    if (symbol->info.Size != 0 && displacement >= symbol->info.Size)
        return std::nullopt;
    CodePlace place;
    place.function.assign(symbol->info.Name, symbol->info.NameLen < MAX_SYM_NAME ? symbol->info.NameLen : 0);
    IMAGEHLP_LINEW64 line{};
    line.SizeOfStruct = sizeof(line);
    DWORD lineDisplacement = 0;
    if (library.lineFromAddress(process, address, &lineDisplacement, &line) && line.FileName != nullptr)
    {
        place.file = line.FileName;
        place.line = line.LineNumber;
    }
    return place;
}

} // namespace

std::optional<CodePlace> PdbPlaceOf(const std::wstring& path, std::uint64_t imageBase, std::uint32_t imageSize,
                                    std::uint32_t rva)
{
    const std::lock_guard lock(symbolLibraryUse);
    const std::optional<SymbolLibrary> library = SymbolLibrary::Load();
    if (!library)
        return std::nullopt;
    const OptionsKept options(*library,
                              SYMOPT_UNDNAME | SYMOPT_LOAD_LINES | SYMOPT_FAIL_CRITICAL_ERRORS | SYMOPT_NO_PROMPTS);
    const SymbolSession session(*library, FolderOf(path));
    if (!session.Started() ||
        library->loadModule(session.Process(), nullptr, path.c_str(), nullptr, imageBase, imageSize, nullptr, 0) == 0)
        return std::nullopt;
    return Query(*library, session.Process(), imageBase + rva);
}

} // namespace korvane::tools
