#pragma once
// Why GetProcAddress found no GetMyText in a loaded library, read from its export directory: a
// forwarder the loader could not resolve, a name out of order, or a near miss (a C++ mangled name, a
// suffix). The directory is the library's word and may lie: every read is checked against the pages
// the loader mapped for the image, so a corrupt table is reported, never followed out of the image.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

namespace korvane::tools
{

// The near misses a report lists; the rest are counted.
inline constexpr std::size_t NearMissesShown = 10;

struct ExportLookup
{
    std::optional<std::wstring> forwardedTo; // GetMyText forwards to this "DLL.Function"
    bool exactNameFound = false;             // GetMyText is among the names (and no forwarder)
    std::vector<std::wstring> nearMisses;    // the first NearMissesShown names that contain GetMyText in any case
    std::size_t nearMissCount = 0;           // all of them
    bool cut = false;                        // part of the directory lies outside the image and was not read
    std::size_t namesSkipped = 0;            // names past the most the checker reads
};

// The export directory of a library loaded as an image (not as a data file), as far as it lies in it.
ExportLookup LookUpExports(HMODULE module);

// The finding for a library in which GetProcAddress found no GetMyText: what is there instead, and
// the text Korvane shows.
std::wstring MissingExportFinding(HMODULE module);

} // namespace korvane::tools
