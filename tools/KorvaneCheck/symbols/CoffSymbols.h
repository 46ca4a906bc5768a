#pragma once
// A function's name from the image's COFF symbol table, which mingw-w64's linkers keep unless the image
// is stripped: the function symbol nearest at or below an address in the same code section. It has no
// sizes, so an address past a function's end (its padding, or code that has no symbol) still gets the
// function before it.

#include <cstdint>
#include <string>

#include "tools/KorvaneCheck/symbols/PeImage.h"
#include "tools/KorvaneCheck/symbols/WorkBudget.h"

namespace korvane::tools
{

// The name, as the symbol table spells it (C++ names mangled), or an empty text when no function symbol
// lies at or below `rva` in its section, the section holds no code, or the table is malformed.
std::string NearestFunctionSymbol(const PeImage& image, std::uint32_t rva, WorkBudget& budget);

} // namespace korvane::tools
