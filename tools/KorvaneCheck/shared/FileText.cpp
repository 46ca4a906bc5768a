/*
 * Widens 8-bit names by value, one byte to one code unit, with no code page involved.
 */
#include "tools/KorvaneCheck/shared/FileText.h"

namespace korvane::tools
{
std::wstring Widened(std::string_view bytes)
{
    std::wstring wide;
    wide.reserve(bytes.size());
    // Through unsigned char first: where char is signed, E9 would otherwise widen to FFE9.
    for (const char byte : bytes)
        wide += static_cast<wchar_t>(static_cast<unsigned char>(byte));
    return wide;
}

} // namespace korvane::tools
