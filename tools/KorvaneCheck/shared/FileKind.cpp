/*
 * Takes a path for a file when Windows reports attributes for it without the folder bit.
 */
#include "tools/KorvaneCheck/shared/FileKind.h"

#include <windows.h>

namespace korvane::tools
{
bool IsFile(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace korvane::tools
