#pragma once
// The function and source line of an address inside a 64-bit image file, from what the file itself (or
// the PDB it names) tells: for a fault's line in the checker's report. Sources, in this order:
//   1. DWARF in the image's sections (GCC and Clang for mingw-w64, DWARF 2 to 5): the function and,
//      where the unit has a line program, the source file and line;
//   2. the COFF symbol table (kept by mingw-w64's linkers unless stripped): the nearest function symbol
//      at or below the address in the same code section, a name without a line;
//   3. a PDB, through the system's symbol library, when the image's debug record names one.
// The file is read, never loaded: nothing of it runs.

#include <cstdint>
#include <optional>
#include <string>

namespace korvane::tools
{

struct CodePlace
{
    std::wstring function; // empty when unknown
    std::wstring file;     // source file as the debug information names it; empty when unknown
    unsigned line = 0;     // 0 when unknown
};

// Where `rva` (an address relative to the image's base) lies in the 64-bit image file at `path`, as far as
// the file itself tells: nothing when it tells nothing (stripped, or the address in no function).
std::optional<CodePlace> PlaceInImage(const std::wstring& path, std::uint32_t rva);

// "GetMyText (fault.c:12)", "GetMyText", or an empty text: for a person's line.
std::wstring DescribePlace(const std::optional<CodePlace>& place);

} // namespace korvane::tools
