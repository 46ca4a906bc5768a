#include "tools/KorvaneCheck/checks/ImportCheck.h"

#include "tools/KorvaneCheck/shared/ConsoleText.h"
#include "tools/KorvaneCheck/shared/FileKind.h"
#include "tools/KorvaneCheck/shared/FileText.h"
#include "tools/KorvaneCheck/shared/ImportNames.h"
#include "tools/KorvaneCheck/shared/PeImports.h"
#include "tools/KorvaneCheck/shared/CheckReport.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cwctype>
#include <deque>
#include <set>
#include <string_view>
#include <vector>

#include <windows.h>

namespace korvane::tools
{
namespace
{

bool StartsWith(std::wstring_view text, std::wstring_view start)
{
    return text.substr(0, start.size()) == start;
}

std::wstring FolderOf(const std::wstring& path)
{
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

std::wstring SystemFolder()
{
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    return length != 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

// The Microsoft C++ run times and their relatives: not part of Windows but put there by the Visual
// C++ Redistributable, which many machines have. Wine ships copies of several in its System32, so this
// list decides before the system folder does. `debug` tells the debug builds, which only Visual Studio
// installs.
bool IsVisualCppRuntime(std::wstring_view name, bool& debug)
{
    constexpr std::wstring_view suffix = L".dll";
    if (name.size() <= suffix.size() || name.substr(name.size() - suffix.size()) != suffix)
        return false;
    name.remove_suffix(suffix.size());
    debug = false;
    if (name == L"ucrtbased")
        return debug = true;
    constexpr std::array<std::wstring_view, 10> families{L"vcruntime", L"msvcp", L"msvcr", L"concrt", L"vccorlib",
                                                         L"vcomp",     L"vcamp", L"mfcm",  L"mfc",    L"atl"};
    constexpr std::array<std::wstring_view, 6> tails{L"", L"u", L"_1", L"_2", L"_atomic_wait", L"_codecvt_ids"};
    for (const std::wstring_view family : families)
    {
        if (!StartsWith(name, family))
            continue;
        std::wstring_view rest = name.substr(family.size());
        // The version: 70 and later (msvcp60.dll, mfc42.dll and msvcrt.dll are Windows' own).
        int version = 0;
        while (!rest.empty() && std::iswdigit(rest.front()))
        {
            version = std::min(version * 10 + (rest.front() - L'0'), 100000);
            rest.remove_prefix(1);
        }
        if (version < 70)
            return false;
        if (std::find(tails.begin(), tails.end(), rest) != tails.end())
            return true;
        debug = !rest.empty() && rest.back() == L'd' &&
                std::find(tails.begin(), tails.end(), rest.substr(0, rest.size() - 1)) != tails.end();
        return debug;
    }
    return false;
}

// Where else the DLL lies, that Korvane does not search: the current directory, a folder on PATH.
// How to do without a run-time DLL of the compilers authors use, in the words of the kit's link check.
std::wstring RunTimeAdvice(const std::wstring& lower)
{
    if (StartsWith(lower, L"libgcc_s"))
        return L": it is libgcc; link it statically with -static-libgcc (korvane_add_plugin does)";
    if (StartsWith(lower, L"libstdc++"))
        return L": it is GCC's C++ run time, drawn in by the standard library (std::wstring, a throw, operator new); "
               L"link it statically (-static; korvane_add_plugin does) and include korvane_plugin_cxx.h, which gives "
               L"back at every unload what that run time keeps";
    if (StartsWith(lower, L"libwinpthread"))
        return L": it is winpthreads, drawn in by threads or the posix thread model's C++ run time; link it "
               L"statically (-static), and prefer the win32 thread model (x86_64-w64-mingw32-g++-win32)";
    if (StartsWith(lower, L"libc++") || StartsWith(lower, L"libunwind"))
        return L": it is LLVM's C++ run time; link it statically (-static), as the kit's Clang toolchain file does";
    return {};
}

std::wstring ElsewhereNote(const std::wstring& dll)
{
    wchar_t current[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
    if (length != 0 && length < MAX_PATH && IsFile(std::wstring(current, length) + L"\\" + dll))
        return L" (it is in the current directory, which Korvane does not search)";
    wchar_t path[32768];
    const DWORD pathLength = GetEnvironmentVariableW(L"PATH", path, static_cast<DWORD>(std::size(path)));
    if (pathLength == 0 || pathLength >= std::size(path))
        return {};
    const std::wstring_view folders(path, pathLength);
    std::size_t start = 0;
    while (start <= folders.size())
    {
        const std::size_t end = std::min(folders.find(L';', start), folders.size());
        const std::wstring folder(folders.substr(start, end - start));
        std::wstring candidate = folder;
        candidate.append(L"\\").append(dll);
        if (!folder.empty() && IsFile(candidate))
            return L" (it is on PATH, in " + folder + L", which Korvane does not search)";
        start = end + 1;
    }
    return {};
}

// The walk's limits. A library and the DLLs beside it are a few files of a few KiB of imports each;
// these are far above that and far below what would make a run slow.
constexpr std::size_t MaxDllsRead = 256;
constexpr std::uint64_t MaxWalkBytes = std::uint64_t{64} * 1024 * 1024;
constexpr auto WalkTimeLimit = std::chrono::seconds(30);

// A file whose imports are still to be checked, and the name the report gives it.
struct Importer
{
    PeImports imports;
    std::wstring name; // empty: the library itself
};

class ImportChecker
{
  public:
    ImportChecker(const std::wstring& libraryPath, CheckReport& report)
        : folder_(FolderOf(libraryPath)), system_(SystemFolder()), report_(report),
          deadline_(std::chrono::steady_clock::now() + WalkTimeLimit)
    {
        if (const auto self = PeFile::Open(libraryPath))
            self_ = self->Identity();
    }

    // Checks the library's own imports, then those of each DLL beside it that they lead to. A work
    // list, not recursion, and each file once however it is spelled: a file may lead back to itself
    // under any number of spellings ("0\..\x.dll", "1\..\x.dll", ...).
    void Walk(PeImports own)
    {
        std::deque<Importer> work;
        work.push_back({std::move(own), {}});
        while (!work.empty())
        {
            const Importer next = std::move(work.front());
            work.pop_front();
            if (next.imports.cut)
                report_.Remark(L"Only part of the imports of " + (next.name.empty() ? L"the library" : next.name) +
                               L" was read: the checker reads at most " + std::to_wstring(MaxWalkBytes >> 20) +
                               L" MiB of the files, and the first " + std::to_wstring(MaxImportsRead) +
                               L" imports of each.");
            for (const ImportedDll& dll : next.imports.dlls)
            {
                if (Stopped())
                    return;
                CheckOne(dll, next.name, work);
            }
        }
    }

  private:
    // Whether a limit of the walk is reached; says so once.
    bool Stopped()
    {
        if (stopped_)
            return true;
        std::wstring why;
        if (std::chrono::steady_clock::now() > deadline_)
            why = L"it took more than " + std::to_wstring(WalkTimeLimit.count()) + L" s";
        else if (budget_.Exhausted() || filesRead_ >= MaxDllsRead)
            why = L"it reads the imports of at most " + std::to_wstring(MaxDllsRead) + L" DLLs and " +
                  std::to_wstring(MaxWalkBytes >> 20) + L" MiB of them";
        if (why.empty())
            return false;
        stopped_ = true;
        report_.Remark(L"The checker stopped following the imports (" + why +
                       L"); those it did not reach are not checked here, but every round below loads the library "
                       L"with all of them.");
        return true;
    }

    void CheckOne(const ImportedDll& dll, const std::wstring& importer, std::deque<Importer>& work)
    {
        const std::wstring file = LoaderFileName(dll.name);
        const std::wstring lower = Lower(file);
        if (!seenNames_.insert(lower).second)
            return;
        std::wstring name = Escaped(dll.name);
        if (!importer.empty())
            name += L" (imported by " + importer + L")";
        if (!dll.used)
        {
            report_.CheckSubject(CheckId::ImportFound, name, true,
                                 L"nothing imported from it (its lookup list is empty), so the loader skips it "
                                 L"without looking for it");
            return;
        }
        if (ShapeOf(file) == NameShape::Absolute)
        {
            CheckAbsolute(file, name);
            return;
        }
        if (ShapeOf(file) == NameShape::WithFolders)
        {
            CheckWithFolders(file, name, Escaped(dll.name), work);
            return;
        }
        const std::wstring beside = folder_ + L"\\" + file;
        if (IsFile(beside))
        {
            Follow(beside, name, L"it beside the library (ship it with the library)", Escaped(dll.name), work);
            return;
        }
        bool debug = false;
        if (IsVisualCppRuntime(lower, debug))
        {
            if (debug)
                report_.CheckSubject(CheckId::ImportFound, name, false,
                                     L"a debug build of the Microsoft C++ run time, which only Visual Studio installs: "
                                     L"build the library as Release");
            else
                report_.Warn(CheckId::ImportFound, name,
                             L"the Microsoft C++ run time, which is not part of Windows: the user must have the "
                             L"Visual C++ Redistributable installed, or the DLL must lie beside the library");
            return;
        }
        if (StartsWith(lower, L"api-ms-win-") || StartsWith(lower, L"ext-ms-win-"))
        {
            report_.CheckSubject(CheckId::ImportFound, name, true, L"a system DLL (an API set of Windows)");
            return;
        }
        if (!system_.empty() && IsFile(system_ + L"\\" + file))
        {
            report_.CheckSubject(CheckId::ImportFound, name, true, L"a system DLL");
            return;
        }
        report_.CheckSubject(CheckId::ImportFound, name, false,
                             L"it neither beside the library nor in the system folder, so the library does not load in "
                             L"Korvane" +
                                 ElsewhereNote(file) + RunTimeAdvice(lower));
    }

    // The loader takes an absolute name as it is, without a search; the checker does not read the file.
    void CheckAbsolute(const std::wstring& file, const std::wstring& name)
    {
        const std::wstring path = FullPathOf(file);
        if (IsFile(path))
            report_.Warn(CheckId::ImportFound, name,
                         L"an absolute path, which the loader takes as it is: a file lies there on this machine, but "
                         L"a user's machine may have none there (import it by its bare name; the checker does not "
                         L"read it)");
        else
            report_.CheckSubject(CheckId::ImportFound, name, false,
                                 L"an absolute path, which the loader takes as it is, and no file lies there, so the "
                                 L"library does not load in Korvane");
    }

    // The loader takes a name with folders in it relative to each folder of the search in turn, and
    // follows it wherever it leads, also out of that folder. A file it leads to outside the library's
    // own folder is not the library's to ship, and the checker does not read it.
    void CheckWithFolders(const std::wstring& file, const std::wstring& name, const std::wstring& shortName,
                          std::deque<Importer>& work)
    {
        std::vector<std::wstring> tried;
        for (const std::wstring* folder : {&folder_, &system_})
        {
            if (folder->empty())
                continue;
            const Destination to = DestinationOf(*folder, file);
            const wchar_t* const out =
                folder == &folder_ ? L" (out of the library's folder)" : L" (out of the system folder)";
            tried.push_back(Escaped(to.path) + (to.inside ? L"" : out));
            if (!IsFile(to.path))
                continue;
            if (!seenPaths_.insert(Lower(to.path)).second)
                return;
            if (!to.inside)
                report_.Warn(CheckId::ImportFound, name,
                             L"a name with folders in it that leads out of the folder the loader looks in, to " +
                                 Escaped(to.path) +
                                 L": a file lies there on this machine, but on a user's machine it is outside "
                                 L"Korvane's folders (import it by its bare name; the checker does not read it)");
            else if (folder == &folder_)
                Follow(to.path, name, L"it beside the library, at " + Escaped(to.path) + L" (ship it with the library)",
                       shortName, work);
            else
                report_.CheckSubject(CheckId::ImportFound, name, true, L"a system DLL, at " + Escaped(to.path));
            return;
        }
        report_.CheckSubject(CheckId::ImportFound, name, false,
                             L"a name with folders in it, which the loader takes relative to each folder it looks in, "
                             L"and no file where it leads: " +
                                 Enumeration(tried) + L"; so the library does not load in Korvane");
    }

    // A DLL found beside the library: reported, and its own imports queued, unless it is a file the
    // walk has met before under another name (the library itself, most of all).
    void Follow(const std::wstring& path, const std::wstring& name, const std::wstring& found,
                const std::wstring& shortName, std::deque<Importer>& work)
    {
        const auto file = PeFile::Open(path);
        if (file && self_ && file->Identity() == *self_)
        {
            if (!selfReported_)
                report_.CheckSubject(CheckId::ImportFound, name, true,
                                     L"the library itself, which the loader takes as it loads it");
            selfReported_ = true;
            return;
        }
        if (file && !seenFiles_.insert(file->Identity()).second)
            return;
        report_.CheckSubject(CheckId::ImportFound, name, true, found);
        if (!file || Stopped())
            return;
        ++filesRead_;
        work.push_back({file->ReadImports(budget_), shortName});
    }

    std::wstring folder_;
    std::wstring system_;
    CheckReport& report_;
    std::chrono::steady_clock::time_point deadline_;
    ReadBudget budget_{MaxWalkBytes};
    std::size_t filesRead_ = 0;
    bool stopped_ = false;
    std::optional<FileIdentity> self_;
    bool selfReported_ = false;
    std::set<std::wstring> seenNames_; // the names met, in lower case, as the loader looks for them
    std::set<std::wstring> seenPaths_; // where names with folders led, in lower case
    std::set<FileIdentity> seenFiles_; // the DLLs beside the library met so far
};

} // namespace

void CheckImports(const std::wstring& libraryPath, const PeImports& imports, CheckReport& report)
{
    if (!imports.read)
    {
        report.Remark(L"The import directory could not be read: " + imports.problem + L".");
        return;
    }
    if (imports.dlls.empty())
    {
        report.Note(L"none");
        return;
    }
    ImportChecker(libraryPath, report).Walk(imports);
}

} // namespace korvane::tools
