#pragma once
// A folder of one case: a fresh copy of Korvane.exe and the library that the case needs, installed
// under the name the program loads, "mySampleLibrary.dll".

#include <filesystem>
#include <string>
#include <string_view>

namespace korvane::tests::window
{

struct DriverPaths
{
    std::filesystem::path bin;        // the build's Korvane.exe and the sample mySampleLibrary.dll
    std::filesystem::path fixtures;   // the fixture libraries, <name>.dll
    std::filesystem::path cxxRuntime; // the toolchain's shared C++ run time, for the C++ fixtures
    std::filesystem::path cases;      // where the case folders are made

    // "sample" is the build's sample library, any other name a fixture.
    std::filesystem::path Library(std::wstring_view name) const;
};

// A path given on the command line: a Unix path ("/work/...") names the same file through Wine's
// drive Z:.
std::filesystem::path PathFromArgument(std::wstring argument);

inline constexpr wchar_t InstalledLibraryName[] = L"mySampleLibrary.dll";

class CaseFolder
{
  public:
    // Makes the folder empty: nothing of an earlier run may decide a case.
    CaseFolder(const DriverPaths& paths, std::wstring_view name);

    const std::filesystem::path& Path() const { return folder_; }
    // Copies the build's Korvane.exe in under `fileName`; returns the copy's path.
    std::filesystem::path InstallKorvane(std::wstring_view fileName = L"Korvane.exe") const;
    // Installs the library named as DriverPaths::Library does ("sample", "echo", ...); an empty
    // name removes the library. Throws DriverError when the file cannot be replaced.
    void InstallLibrary(std::wstring_view name) const;
    // The same, but reports a file that is in use (still loaded) by returning false.
    bool TryInstallLibrary(std::wstring_view name) const;
    void InstallCxxRuntime() const;

  private:
    const DriverPaths& paths_;
    std::filesystem::path folder_;
};

} // namespace korvane::tests::window
