/*
 * Prepares the folder a case runs in. The constructor empties it, and the install methods then
 * copy files in from the places in DriverPaths, overwriting what is there. A failed step throws,
 * except that TryInstallLibrary returns false and leaves the decision to its caller;
 * InstallLibrary is built on it and adds the throw.
 */
#include "tests/window/CaseFolder.h"

#include "tests/window/DriverError.h"
#include "tests/window/Text.h"

#include <algorithm>

#include <windows.h>

namespace korvane::tests::window
{

std::filesystem::path DriverPaths::Library(std::wstring_view name) const
{
    if (name == L"sample")
        return bin / InstalledLibraryName;
    return fixtures / (std::wstring(name) + L".dll");
}

// "/work/bin" becomes "Z:\work\bin"; an argument that is empty or does not begin with a slash
// keeps its text.
std::filesystem::path PathFromArgument(std::wstring argument)
{
    if (!argument.empty() && argument.front() == L'/')
    {
        std::replace(argument.begin(), argument.end(), L'/', L'\\');
        argument = L"Z:" + argument;
    }
    return std::filesystem::path(argument);
}

// `paths` is kept by reference, so it must outlive this object.
CaseFolder::CaseFolder(const DriverPaths& paths, std::wstring_view name) : paths_(paths), folder_(paths.cases / name)
{
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
    // create_directories returns false without an error when the folder is still there, so its
    // result is tested as well as `error`.
    if (error || !std::filesystem::create_directories(folder_, error))
        throw DriverError("cannot make the case folder " + ToUtf8(folder_.wstring()) + ": " + error.message());
}

namespace
{

void CopyOver(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE))
        throw FailedCall(L"cannot copy " + from.wstring() + L" to " + to.wstring());
}

} // namespace

std::filesystem::path CaseFolder::InstallKorvane(std::wstring_view fileName) const
{
    std::filesystem::path copy = folder_ / fileName;
    CopyOver(paths_.bin / L"Korvane.exe", copy);
    return copy;
}

void CaseFolder::InstallLibrary(std::wstring_view name) const
{
    if (!TryInstallLibrary(name))
        throw FailedCall(L"cannot install " + std::wstring(name) + L" as " + InstalledLibraryName);
}

bool CaseFolder::TryInstallLibrary(std::wstring_view name) const
{
    const std::filesystem::path installed = folder_ / InstalledLibraryName;
    // Removing a library that is not there counts as success.
    if (name.empty())
        return DeleteFileW(installed.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
    return CopyFileW(paths_.Library(name).c_str(), installed.c_str(), FALSE);
}

void CaseFolder::InstallCxxRuntime() const
{
    for (const auto& entry : std::filesystem::directory_iterator(paths_.cxxRuntime))
    {
        if (entry.path().extension() == L".dll")
            CopyOver(entry.path(), folder_ / entry.path().filename());
    }
}

} // namespace korvane::tests::window
