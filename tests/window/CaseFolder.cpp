#include "CaseFolder.h"

#include "DriverError.h"
#include "Text.h"

#include <algorithm>

#include <windows.h>

namespace wd
{

std::filesystem::path DriverPaths::Library(std::wstring_view name) const
{
    if (name == L"sample")
        return bin / InstalledLibraryName;
    return fixtures / (std::wstring(name) + L".dll");
}

std::filesystem::path PathFromArgument(std::wstring argument)
{
    if (!argument.empty() && argument.front() == L'/')
    {
        std::replace(argument.begin(), argument.end(), L'/', L'\\');
        argument = L"Z:" + argument;
    }
    return std::filesystem::path(argument);
}

CaseFolder::CaseFolder(const DriverPaths& paths, std::wstring_view name) : paths_(paths), folder_(paths.cases / name)
{
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
    if (error || !std::filesystem::create_directories(folder_, error))
        throw DriverError("cannot make the case folder " + Narrow(folder_.wstring()) + ": " + error.message());
}

namespace
{

void CopyOver(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (!CopyFileW(from.c_str(), to.c_str(), FALSE))
        throw DriverError("cannot copy " + Narrow(from.wstring()) + " to " + Narrow(to.wstring()) + ": " +
                          LastErrorText());
}

} // namespace

std::filesystem::path CaseFolder::InstallKorvane(std::wstring_view fileName) const
{
    const std::filesystem::path copy = folder_ / fileName;
    CopyOver(paths_.bin / L"Korvane.exe", copy);
    return copy;
}

void CaseFolder::InstallLibrary(std::wstring_view name) const
{
    if (!TryInstallLibrary(name))
        throw DriverError("cannot install " + Narrow(name) + " as " + Narrow(InstalledLibraryName) + ": " +
                          LastErrorText());
}

bool CaseFolder::TryInstallLibrary(std::wstring_view name) const
{
    const std::filesystem::path installed = folder_ / InstalledLibraryName;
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

} // namespace wd
