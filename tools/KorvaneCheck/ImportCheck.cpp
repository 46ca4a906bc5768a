/*
 * Sorts each DLL that a library imports into found beside it, Microsoft C++ run time, system DLL
 * or missing, and writes one line per DLL to the report. CheckImports handles an unreadable or
 * empty import list itself and otherwise starts an ImportChecker. That class follows the imports
 * of DLLs found beside the library, and only those, by calling itself through ReadPeImports. The
 * set of names already seen is shared by the whole walk, so it ends even when DLLs import each
 * other.
 */
#include "tools/KorvaneCheck/ImportCheck.h"

#include "tools/KorvaneCheck/PeImports.h"
#include "tools/KorvaneCheck/Report.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <set>
#include <string_view>
#include <vector>

#include <windows.h>

namespace korvane::tools
{
namespace
{

// DLL names are compared without case on Windows: the set of seen names and the prefix tests below
// work on this form, while the report shows the name as the file spells it.
std::wstring Lower(std::wstring text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](wchar_t c) { return std::towlower(c); });
    return text;
}

bool StartsWith(std::wstring_view text, std::wstring_view start)
{
    return text.substr(0, start.size()) == start;
}

std::wstring FolderOf(const std::wstring& path)
{
    // Either slash may come last. "C:\lib\a.dll" gives "C:\lib"; a bare "a.dll" gives ".", so the
    // imports are then looked for in the current directory.
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash);
}

bool IsFile(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring SystemFolder()
{
    wchar_t folder[MAX_PATH];
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // When the buffer is too small the call returns the size it needs, so a length of MAX_PATH or
    // more is a failure like 0. The empty result makes CheckOne skip its look into the system
    // folder.
    return length != 0 && length < MAX_PATH ? std::wstring(folder, length) : std::wstring();
}

// The Microsoft C++ run times and their relatives: not part of Windows but put there by the Visual
// C++ Redistributable, which many machines have. Wine ships copies of several in its System32, so this
// list decides before the system folder does. `debug` tells the debug builds, which only Visual Studio
// installs.
bool IsVisualCppRuntime(std::wstring_view name, bool& debug)
{
    constexpr std::wstring_view suffix = L".dll";
    // The suffix and the families are compared as they stand, so `name` must be in lower case
    // already.
    if (name.size() <= suffix.size() || name.substr(name.size() - suffix.size()) != suffix)
        return false;
    name.remove_suffix(suffix.size());
    debug = false;
    if (name == L"ucrtbased")
        return debug = true;
    // The first family that fits decides, so "mfcm" must stand before "mfc": otherwise "mfcm140u"
    // would leave "m140u", which has no version in front, and be turned down.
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
            // The cap keeps a long row of digits from overflowing the int: the largest value
            // before the cut is 1000009.
            version = std::min(version * 10 + (rest.front() - L'0'), 100000);
            rest.remove_prefix(1);
        }
        if (version < 70)
            return false;
        if (std::find(tails.begin(), tails.end(), rest) != tails.end())
            return true;
        // A debug build has a "d" behind an otherwise known tail. "vcruntime140_1d" leaves "_1d",
        // and "_1" is in the list, so it is one; "vcruntime140_1" has already returned above with
        // `debug` false.
        debug = !rest.empty() && rest.back() == L'd' &&
                std::find(tails.begin(), tails.end(), rest.substr(0, rest.size() - 1)) != tails.end();
        return debug;
    }
    return false;
}

// Where else the DLL lies, that Korvane does not search: the current directory, a folder on PATH.
std::wstring ElsewhereNote(const std::wstring& dll)
{
    wchar_t current[MAX_PATH];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
    if (length != 0 && length < MAX_PATH && IsFile(std::wstring(current, length) + L"\\" + dll))
        return L" (it is in the current directory, which Korvane does not search)";
    wchar_t path[32768];
    const DWORD pathLength = GetEnvironmentVariableW(L"PATH", path, static_cast<DWORD>(std::size(path)));
    // A result as large as the buffer or larger is the size needed, not a length, and the buffer
    // then holds no usable text.
    if (pathLength == 0 || pathLength >= std::size(path))
        return {};
    const std::wstring_view folders(path, pathLength);
    std::size_t start = 0;
    while (start <= folders.size())
    {
        // The last folder has no semicolon behind it, so npos is cut to the size. For "C:\A;C:\B"
        // the pieces are 0 to 4 and 5 to 9; `start` then becomes 10, past the size of 9, and the
        // loop ends.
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

// Lives for one library. `folder_` stays the library's own folder at every depth, so the imports
// of a DLL beside it are looked for there too.
class ImportChecker
{
  public:
    ImportChecker(const std::wstring& libraryPath, Report& report)
        : folder_(FolderOf(libraryPath)), system_(SystemFolder()), report_(report)
    {
    }

    // Checks the imports of `dlls`, which `importer` imports (empty: the library itself).
    void Check(const std::vector<std::wstring>& dlls, const std::wstring& importer)
    {
        // The name goes into the set before its DLL is checked, which stops a circle such as A
        // importing B importing A. The walk goes depth first, so a DLL imported from several
        // places is reported once, under the importer reached first.
        for (const std::wstring& dll : dlls)
            if (seen_.insert(Lower(dll)).second)
                CheckOne(dll, importer);
    }

  private:
    void CheckOne(const std::wstring& dll, const std::wstring& importer)
    {
        const std::wstring lower = Lower(dll);
        std::wstring name = L"import " + dll;
        if (!importer.empty())
            name += L" (imported by " + importer + L")";
        const std::wstring expected =
            L"it beside the library (so beside Korvane.exe) or in the system folder, where Korvane's search looks";
        const std::wstring beside = folder_ + L"\\" + dll;
        // This test comes first so that a run time DLL shipped with the library passes instead of
        // drawing the warning below.
        if (IsFile(beside))
        {
            report_.Check(true, name, expected, L"it beside the library (ship it with the library)");
            const PeImports imports = ReadPeImports(beside);
            Check(imports.dlls, dll);
            return;
        }
        bool debug = false;
        if (IsVisualCppRuntime(lower, debug))
        {
            if (debug)
                report_.Check(false, name, expected,
                              L"a debug build of the Microsoft C++ run time, which only Visual Studio installs: "
                              L"build the library as Release");
            else
                report_.Warn(name, expected,
                             L"the Microsoft C++ run time, which is not part of Windows: the user must have the "
                             L"Visual C++ Redistributable installed, or the DLL must lie beside the library");
            return;
        }
        // The loader maps these names to the DLLs that implement them, so there need not be a file
        // of that name to look for.
        if (StartsWith(lower, L"api-ms-win-") || StartsWith(lower, L"ext-ms-win-"))
        {
            report_.Check(true, name, expected, L"a system DLL (an API set of Windows)");
            return;
        }
        if (!system_.empty() && IsFile(system_ + L"\\" + dll))
        {
            report_.Check(true, name, expected, L"a system DLL");
            return;
        }
        report_.Check(false, name, expected,
                      L"it neither beside the library nor in the system folder, so the library does not load in "
                      L"Korvane" +
                          ElsewhereNote(dll));
    }

    std::wstring folder_;
    std::wstring system_;
    Report& report_;
    std::set<std::wstring> seen_;
};

} // namespace

void CheckImports(const std::wstring& libraryPath, const PeImports& imports, Report& report)
{
    report.Heading(L"Imports, read from the file; Korvane finds them beside the library or in the system folder:");
    if (!imports.read)
    {
        report.Note(L"The import directory could not be read: " + imports.problem + L".");
        return;
    }
    if (imports.dlls.empty())
    {
        report.Note(L"none");
        return;
    }
    ImportChecker(libraryPath, report).Check(imports.dlls, {});
}

} // namespace korvane::tools
