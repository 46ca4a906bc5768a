#include "libcall/LibraryText.h"

#include "libcall/LibrarySession.h"

namespace korvane::libcall
{

// By value on purpose: the library sees this call's own copy, so a library that writes into its input
// cannot change the caller's text.
std::wstring GetTextFromLibrary(std::wstring input) // NOLINT(performance-unnecessary-value-param)
{
    // c_str() is NUL-terminated, a lone NUL for the empty text.
    SessionResult result = LibrarySession(LibraryFile::Korvanes()).Run(input.c_str());
    switch (result.end)
    {
    case SessionEnd::NotLoaded:
        return LibraryNotFoundText;
    case SessionEnd::NoExport:
        return ExportNotFoundText;
    case SessionEnd::Answered:
        break;
    }
    return std::move(result.answer);
}

} // namespace korvane::libcall
