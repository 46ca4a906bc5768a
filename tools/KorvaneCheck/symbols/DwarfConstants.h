#pragma once
// The DWARF codes the reader acts on (tags, attributes, forms, line and range-list opcodes), from the
// DWARF format's published tables. Codes not listed here are skipped by their form, never interpreted.

#include <cstdint>

namespace korvane::tools::dwarf
{

enum class Tag : std::uint64_t
{
    ClassType = 0x02,
    StructureType = 0x13,
    UnionType = 0x17,
    InlinedSubroutine = 0x1d,
    CompileUnit = 0x11,
    Subprogram = 0x2e,
    Namespace = 0x39,
    PartialUnit = 0x3c,
    SkeletonUnit = 0x4a,
};

enum class Attribute : std::uint64_t
{
    Name = 0x03,
    StmtList = 0x10,
    LowPc = 0x11,
    HighPc = 0x12,
    CompDir = 0x1b,
    AbstractOrigin = 0x31,
    Declaration = 0x3c,
    DeclarationOf = 0x47, // a definition's reference to its declaration
    Ranges = 0x55,
    LinkageName = 0x6e,
    StrOffsetsBase = 0x72,
    AddrBase = 0x73,
    RnglistsBase = 0x74,
    OldLinkageName = 0x2007, // what GCC wrote before DWARF 4 named it
};

enum class Form : std::uint64_t
{
    Addr = 0x01,
    Block2 = 0x03,
    Block4 = 0x04,
    Data2 = 0x05,
    Data4 = 0x06,
    Data8 = 0x07,
    String = 0x08,
    Block = 0x09,
    Block1 = 0x0a,
    Data1 = 0x0b,
    Flag = 0x0c,
    Sdata = 0x0d,
    Strp = 0x0e,
    Udata = 0x0f,
    RefAddr = 0x10,
    Ref1 = 0x11,
    Ref2 = 0x12,
    Ref4 = 0x13,
    Ref8 = 0x14,
    RefUdata = 0x15,
    Indirect = 0x16,
    SecOffset = 0x17,
    Exprloc = 0x18,
    FlagPresent = 0x19,
    Strx = 0x1a,
    Addrx = 0x1b,
    RefSup4 = 0x1c,
    StrpSup = 0x1d,
    Data16 = 0x1e,
    LineStrp = 0x1f,
    RefSig8 = 0x20,
    ImplicitConst = 0x21,
    Loclistx = 0x22,
    Rnglistx = 0x23,
    RefSup8 = 0x24,
    Strx1 = 0x25,
    Strx2 = 0x26,
    Strx3 = 0x27,
    Strx4 = 0x28,
    Addrx1 = 0x29,
    Addrx2 = 0x2a,
    Addrx3 = 0x2b,
    Addrx4 = 0x2c,
    // GNU extensions of DWARF 4 for split and supplementary files.
    GnuAddrIndex = 0x1f01,
    GnuStrIndex = 0x1f02,
    GnuRefAlt = 0x1f20,
    GnuStrpAlt = 0x1f21,
};

// Kinds of units in a DWARF 5 unit header.
enum class UnitType : std::uint8_t
{
    Compile = 0x01,
    Type = 0x02,
    Partial = 0x03,
    Skeleton = 0x04,
    SplitCompile = 0x05,
    SplitType = 0x06,
};

enum class LineOpcode : std::uint8_t
{
    Extended = 0x00,
    Copy = 0x01,
    AdvancePc = 0x02,
    AdvanceLine = 0x03,
    SetFile = 0x04,
    SetColumn = 0x05,
    NegateStmt = 0x06,
    SetBasicBlock = 0x07,
    ConstAddPc = 0x08,
    FixedAdvancePc = 0x09,
    SetPrologueEnd = 0x0a,
    SetEpilogueBegin = 0x0b,
    SetIsa = 0x0c,
};

enum class LineExtendedOpcode : std::uint8_t
{
    EndSequence = 0x01,
    SetAddress = 0x02,
    DefineFile = 0x03,
    SetDiscriminator = 0x04,
};

// What a DWARF 5 line header's directory and file entry formats describe.
enum class LineContent : std::uint64_t
{
    Path = 0x1,
    DirectoryIndex = 0x2,
};

enum class RangeListEntry : std::uint8_t
{
    EndOfList = 0x00,
    BaseAddressx = 0x01,
    StartxEndx = 0x02,
    StartxLength = 0x03,
    OffsetPair = 0x04,
    BaseAddress = 0x05,
    StartEnd = 0x06,
    StartLength = 0x07,
};

} // namespace korvane::tools::dwarf
