#pragma once
// A file opened read-only and mapped as it lies on disk (not as the loader lays out an image), so that
// its bytes can be read in place, with no copy and no read calls, whatever their number.

#include <optional>
#include <string>

#include "runtime/win32/HandleOwner.h"
#include "tools/KorvaneCheck/symbols/ByteReader.h"

namespace korvane::tools
{

inline void UnmapView(const void* view) noexcept
{
    UnmapViewOfFile(view);
}

using MappedViewOwner = runtime::HandleOwner<runtime::NullableHandleTraits<const void*, &UnmapView>>;

class MappedFile
{
  public:
    // The file at `path`, or nothing when it cannot be opened or mapped (an empty file cannot be mapped).
    static std::optional<MappedFile> Open(const std::wstring& path);

    Bytes Contents() const noexcept { return contents_; }

  private:
    MappedFile(MappedViewOwner view, Bytes contents) noexcept : view_(std::move(view)), contents_(contents) {}

    MappedViewOwner view_;
    Bytes contents_;
};

} // namespace korvane::tools
