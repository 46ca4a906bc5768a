#pragma once
// The DLLs a library imports, read from its file the way the loader reads them, without loading it.
// Only what the loader needs is read (the headers, the section table, the import descriptors, their
// names and the first entry of each lookup list), each piece checked against the file's size and
// counted against a budget, so that no file, however large or twisted, costs more than that.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "runtime/win32/HandleOwner.h"

namespace korvane::tools
{

// The loader has no such limit; a file with more import descriptors than this is no plugin anyone
// builds, and past it the checker says it stopped.
inline constexpr std::size_t MaxImportsRead = 16384;

// One DLL an import descriptor names.
struct ImportedDll
{
    std::wstring name; // as the loader reads it: each byte widened to one code unit, trailing spaces dropped
    bool used = true;  // false: its lookup list is empty, and the loader skips it without looking for it
};

struct PeImports
{
    bool isPe64 = false;           // a PE32+ image for x64: a file Korvane could load at all
    bool read = false;             // the import directory was read (an image without one has no imports)
    bool cut = false;              // the budget ran out, or the file has more descriptors than the checker reads
    std::wstring problem;          // why it was not read, for a person
    std::wstring notLoadable;      // when no x64 image: what the file is, for a person
    std::vector<ImportedDll> dlls; // in the order of the import directory, up to where the loader stops
};

// How many bytes the reads of one walk may still take.
class ReadBudget
{
  public:
    explicit ReadBudget(std::uint64_t bytes) noexcept : left_(bytes) {}

    // Takes `bytes` from the budget; false (and nothing taken) when fewer are left.
    bool Take(std::uint64_t bytes) noexcept;
    bool Exhausted() const noexcept { return exhausted_; }

  private:
    std::uint64_t left_;
    bool exhausted_ = false;
};

// Which file a path leads to, however it is spelled: its volume and its index there.
struct FileIdentity
{
    std::uint32_t volume = 0;
    std::uint64_t index = 0;

    bool operator==(const FileIdentity&) const = default;
    bool operator<(const FileIdentity& other) const noexcept
    {
        return volume != other.volume ? volume < other.volume : index < other.index;
    }
};

// A file opened to read its imports.
class PeFile
{
  public:
    // The file at `path`, or nothing when it cannot be opened.
    static std::optional<PeFile> Open(const std::wstring& path);

    const FileIdentity& Identity() const noexcept { return identity_; }

    PeImports ReadImports(ReadBudget& budget) const;

  private:
    PeFile(runtime::KernelHandleOwner file, std::uint64_t size, FileIdentity identity)
        : file_(std::move(file)), size_(size), identity_(identity)
    {
    }

    runtime::KernelHandleOwner file_;
    std::uint64_t size_;
    FileIdentity identity_;
};

// The imports of the file at `path`, read with a budget of their own; throws runtime::Error when the
// file cannot be opened.
PeImports ReadPeImports(const std::wstring& path);

} // namespace korvane::tools
