#include "tools/KorvaneCheck/symbols/DwarfLineHeader.h"

namespace korvane::tools
{
namespace
{

// More directories or files than any program has: past it, the header is taken for malformed rather
// than held in memory.
constexpr std::uint64_t MaxTableEntries = 1 << 20;

struct EntryFormat
{
    dwarf::LineContent content{};
    dwarf::Form form{};
};

// DWARF 5: a list of (content, form) pairs that every following entry is made of.
std::optional<std::vector<EntryFormat>> ReadEntryFormats(ByteReader& reader, WorkBudget& budget)
{
    const std::uint8_t count = reader.U8();
    std::vector<EntryFormat> formats;
    for (std::uint8_t i = 0; i < count && budget.Spend(); ++i)
    {
        EntryFormat format;
        format.content = static_cast<dwarf::LineContent>(reader.Uleb());
        format.form = static_cast<dwarf::Form>(reader.Uleb());
        formats.push_back(format);
    }
    return reader.Ok() && !budget.Exhausted() ? std::optional(std::move(formats)) : std::nullopt;
}

// DWARF 5: `count` entries of the given formats, of which only the path and the directory index matter.
bool ReadEntries(ByteReader& reader, const std::vector<EntryFormat>& formats, const DwarfUnit& unit, WorkBudget& budget,
                 std::vector<LineFile>& entries)
{
    const std::uint64_t count = reader.Uleb();
    if (count > MaxTableEntries)
        return false;
    for (std::uint64_t i = 0; i < count && reader.Ok(); ++i)
    {
        if (!budget.Spend(1 + formats.size()))
            return false;
        LineFile entry;
        for (const EntryFormat& format : formats)
        {
            const FormValue value = ReadFormValue(reader, format.form, 0, unit);
            if (format.content == dwarf::LineContent::Path)
                entry.path = value;
            else if (format.content == dwarf::LineContent::DirectoryIndex)
                entry.directory = ConstantOf(value).value_or(0);
        }
        entries.push_back(entry);
    }
    return reader.Ok();
}

bool ReadTablesFrom5(ByteReader& reader, WorkBudget& budget, LineHeader& header)
{
    const std::optional<std::vector<EntryFormat>> directoryFormats = ReadEntryFormats(reader, budget);
    std::vector<LineFile> directories;
    if (!directoryFormats || !ReadEntries(reader, *directoryFormats, header.formUnit, budget, directories))
        return false;
    for (const LineFile& directory : directories)
        header.directories.push_back(directory.path);
    const std::optional<std::vector<EntryFormat>> fileFormats = ReadEntryFormats(reader, budget);
    return fileFormats && ReadEntries(reader, *fileFormats, header.formUnit, budget, header.files);
}

FormValue InlineText(std::string_view text)
{
    FormValue value;
    value.form = dwarf::Form::String;
    value.text = text;
    return value;
}

// Before DWARF 5: directories as texts up to an empty one, then files as a text and three numbers each.
bool ReadTablesBefore5(ByteReader& reader, WorkBudget& budget, LineHeader& header)
{
    for (std::string_view directory = reader.CString(); !directory.empty() && budget.Spend();
         directory = reader.CString())
    {
        if (header.directories.size() == MaxTableEntries)
            return false;
        header.directories.push_back(InlineText(directory));
    }
    for (std::string_view path = reader.CString(); !path.empty() && budget.Spend(); path = reader.CString())
    {
        if (header.files.size() == MaxTableEntries)
            return false;
        LineFile file{InlineText(path), reader.Uleb()};
        reader.Uleb(); // modification time
        reader.Uleb(); // length
        header.files.push_back(file);
    }
    return reader.Ok() && !budget.Exhausted();
}

bool IsAbsolute(std::string_view path)
{
    return (!path.empty() && (path.front() == '/' || path.front() == '\\')) || (path.size() > 1 && path[1] == ':');
}

std::string Joined(std::string_view directory, std::string_view path)
{
    if (directory.empty() || IsAbsolute(path))
        return std::string(path);
    std::string joined(directory);
    if (joined.back() != '/' && joined.back() != '\\')
    {
        // The directory's own separator: a Windows build names its folders with backslashes.
        const bool backslashes =
            directory.find('\\') != std::string_view::npos && directory.find('/') == std::string_view::npos;
        joined += backslashes ? '\\' : '/';
    }
    joined += path;
    return joined;
}

} // namespace

std::optional<LineHeader> ReadLineHeader(const DwarfSections& sections, const DwarfUnit& unit, std::uint64_t offset,
                                         WorkBudget& budget)
{
    ByteReader reader(sections.line);
    reader.Seek(offset);
    // The header's forms are read with the program's own offset size; its texts may still be indexes
    // into the unit's table of string offsets.
    LineHeader header;
    header.formUnit = unit;
    DwarfUnit& formUnit = header.formUnit;
    const std::uint64_t length = ReadInitialLength(reader, formUnit.offsetSize);
    ByteReader program = reader.Take(length);
    header.version = program.U16();
    if (!reader.Ok() || header.version < 2 || header.version > 5)
        return std::nullopt;
    if (header.version == 5)
    {
        formUnit.addressSize = program.U8();
        program.Skip(1); // segment selector size
    }
    const std::uint64_t headerLength = program.Unsigned(formUnit.offsetSize);
    if (headerLength > program.Size())
        return std::nullopt;
    const std::uint64_t programStart = program.Offset() + headerLength;
    header.minimumInstructionLength = program.U8();
    if (header.version >= 4)
        header.maximumOperationsPerInstruction = program.U8();
    header.defaultIsStmt = program.U8() != 0;
    header.lineBase = static_cast<std::int8_t>(program.U8());
    header.lineRange = program.U8();
    header.opcodeBase = program.U8();
    if (header.lineRange == 0 || header.maximumOperationsPerInstruction == 0 || header.opcodeBase == 0)
        return std::nullopt;
    header.standardOpcodeLengths = program.Take(header.opcodeBase - 1u).Rest();
    const bool tables =
        header.version == 5 ? ReadTablesFrom5(program, budget, header) : ReadTablesBefore5(program, budget, header);
    program.Seek(programStart);
    if (!tables || !program.Ok())
        return std::nullopt;
    header.program = program;
    return header;
}

std::string FilePath(const DwarfSections& sections, const LineHeader& header, std::uint64_t index,
                     std::string_view compDir)
{
    const auto text = [&](const FormValue& value) {
        return TextOf(sections, header.formUnit, value).value_or(std::string_view());
    };
    const bool fromZero = header.version >= 5;
    if (!fromZero && index == 0)
        return {};
    const std::uint64_t place = fromZero ? index : index - 1;
    if (place >= header.files.size())
        return {};
    const LineFile& file = header.files[place];
    // Directory 0 is the unit's own: DWARF 5 lists it, earlier versions leave it to DW_AT_comp_dir.
    std::string_view directory;
    if (fromZero && file.directory < header.directories.size())
        directory = text(header.directories[file.directory]);
    else if (!fromZero && file.directory == 0)
        directory = compDir;
    else if (!fromZero && file.directory <= header.directories.size())
        directory = text(header.directories[file.directory - 1]);
    std::string path = Joined(directory, text(file.path));
    return IsAbsolute(path) ? path : Joined(compDir, path);
}

} // namespace korvane::tools
