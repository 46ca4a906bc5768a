#pragma once
// A function's name (a subprogram's, or an inlined copy's) as a person reads it: its DW_AT_name, found on the entry
// itself or on the one it refers to, its declaration (attribute 0x47: a member function defined outside its class) or
// its abstract_origin (an inlined function's out-of-line copy), qualified by the namespaces and classes around that
// entry ("demo::Matcher::Count"). Where only a linkage name is given, that (mangled) name.

#include <string>

#include "tools/KorvaneCheck/symbols/DwarfInfo.h"

namespace korvane::tools
{

// UTF-8; empty when no name is found.
std::string FunctionName(DwarfInfo& info, const DwarfUnit& unit, const Entry& entry);

} // namespace korvane::tools
