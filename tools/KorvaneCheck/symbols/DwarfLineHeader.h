#pragma once
// The header of a line number program: its parameters, its tables of directories and files (DWARF 5's
// self-describing entry formats, or the earlier fixed lists), and where its opcodes start.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/KorvaneCheck/symbols/DwarfForms.h"
#include "tools/KorvaneCheck/symbols/DwarfSections.h"
#include "tools/KorvaneCheck/symbols/DwarfUnit.h"
#include "tools/KorvaneCheck/symbols/WorkBudget.h"

namespace korvane::tools
{

// Paths are kept as their forms gave them and made texts only for the row that is found: a header may
// list many files, and each text costs a search for its end.
struct LineFile
{
    FormValue path;
    std::uint64_t directory = 0;
};

struct LineHeader
{
    std::uint16_t version = 0;
    std::uint8_t minimumInstructionLength = 1;
    std::uint8_t maximumOperationsPerInstruction = 1;
    bool defaultIsStmt = true;
    std::int8_t lineBase = 0;
    std::uint8_t lineRange = 1;
    std::uint8_t opcodeBase = 1;
    Bytes standardOpcodeLengths; // of opcodes 1 to opcodeBase - 1
    std::vector<FormValue> directories;
    std::vector<LineFile> files;
    DwarfUnit formUnit; // the unit, with the program's own offset and address sizes, for the paths' forms
    ByteReader program; // the opcodes, up to the end of the program
};

// The header of the program at `offset` of .debug_line; nothing when it is malformed.
std::optional<LineHeader> ReadLineHeader(const DwarfSections& sections, const DwarfUnit& unit, std::uint64_t offset,
                                         WorkBudget& budget);

// The path of file `index` as the header names it (numbered from 1 before DWARF 5, from 0 since), joined
// with its directory and, where that is relative, with `compDir`; empty when there is no such file.
std::string FilePath(const DwarfSections& sections, const LineHeader& header, std::uint64_t index,
                     std::string_view compDir);

} // namespace korvane::tools
