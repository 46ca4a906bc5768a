#include "tools/KorvaneCheck/symbols/DwarfLines.h"

#include "tools/KorvaneCheck/symbols/DwarfConstants.h"
#include "tools/KorvaneCheck/symbols/DwarfLineHeader.h"

#include <climits>

namespace korvane::tools
{
namespace
{

using dwarf::LineExtendedOpcode;
using dwarf::LineOpcode;

struct Row
{
    std::uint64_t address = 0;
    std::uint64_t file = 1;
    std::uint64_t line = 1; // unsigned, so that a malformed program's advances wrap rather than overflow
};

// The state machine of the line number program, and the row that covers the address once it is known.
class LineMachine
{
  public:
    LineMachine(const LineHeader& header, std::uint64_t target) : header_(header), target_(target) {}

    // Runs the program up to the row that covers the address; nothing when none does or it is malformed.
    std::optional<Row> Run(ByteReader program, WorkBudget& budget)
    {
        while (!program.AtEnd() && !found_)
        {
            if (!budget.Spend())
                return std::nullopt;
            const std::uint8_t opcode = program.U8();
            if (opcode >= header_.opcodeBase)
                Special(opcode);
            else if (opcode == static_cast<std::uint8_t>(LineOpcode::Extended))
                Extended(program);
            else
                Standard(static_cast<LineOpcode>(opcode), program);
            if (!program.Ok())
                return std::nullopt;
        }
        return found_ ? std::optional(foundRow_) : std::nullopt;
    }

  private:
    void Reset() noexcept
    {
        row_ = Row{};
        operationIndex_ = 0;
    }

    // A new row: the previous one covers every address from its own up to this one's.
    void Emit(bool endsSequence) noexcept
    {
        if (hasPrevious_ && previous_.address <= target_ && target_ < row_.address)
        {
            found_ = true;
            foundRow_ = previous_;
        }
        hasPrevious_ = !endsSequence;
        previous_ = row_;
    }

    void Advance(std::uint64_t operations) noexcept
    {
        const std::uint64_t maximum = header_.maximumOperationsPerInstruction;
        const std::uint64_t total = operationIndex_ + operations;
        row_.address += header_.minimumInstructionLength * (total / maximum);
        operationIndex_ = total % maximum;
    }

    void Special(std::uint8_t opcode) noexcept
    {
        const unsigned adjusted = opcode - header_.opcodeBase;
        Advance(adjusted / header_.lineRange);
        row_.line += static_cast<std::uint64_t>(header_.lineBase + static_cast<int>(adjusted % header_.lineRange));
        Emit(false);
    }

    void Extended(ByteReader& program)
    {
        const std::uint64_t length = program.Uleb();
        ByteReader operation = program.Take(length);
        if (length == 0)
        {
            program.Fail();
            return;
        }
        switch (static_cast<LineExtendedOpcode>(operation.U8()))
        {
        case LineExtendedOpcode::EndSequence:
            Emit(true);
            Reset();
            break;
        case LineExtendedOpcode::SetAddress:
            // The operand fills the rest of the operation: the address has the size it was given.
            row_.address = operation.Unsigned(static_cast<unsigned>(length - 1));
            operationIndex_ = 0;
            if (!operation.Ok())
                program.Fail();
            break;
        default:
            break; // files defined here and discriminators change no row's file that the header does not name
        }
    }

    void Standard(LineOpcode opcode, ByteReader& program)
    {
        switch (opcode)
        {
        case LineOpcode::Copy:
            Emit(false);
            break;
        case LineOpcode::AdvancePc:
            Advance(program.Uleb());
            break;
        case LineOpcode::AdvanceLine:
            row_.line += static_cast<std::uint64_t>(program.Sleb());
            break;
        case LineOpcode::SetFile:
            row_.file = program.Uleb();
            break;
        case LineOpcode::ConstAddPc:
            Advance((255u - header_.opcodeBase) / header_.lineRange);
            break;
        case LineOpcode::FixedAdvancePc:
            row_.address += program.U16();
            operationIndex_ = 0;
            break;
        default: {
            // Any other standard opcode (column, flags, and those of later versions): skip its operands,
            // whose number the header gives.
            ByteReader lengths(header_.standardOpcodeLengths);
            lengths.Skip(static_cast<std::uint8_t>(opcode) - 1u);
            const std::uint8_t operands = lengths.U8();
            for (std::uint8_t i = 0; i < operands; ++i)
                program.Uleb();
            break;
        }
        }
    }

    const LineHeader& header_;
    std::uint64_t target_;
    Row row_;
    std::uint64_t operationIndex_ = 0;
    bool hasPrevious_ = false; // false at the start of a sequence
    Row previous_;
    bool found_ = false;
    Row foundRow_;
};

} // namespace

std::optional<SourceLine> LineHolding(const DwarfSections& sections, const DwarfUnit& unit, std::uint64_t offset,
                                      std::string_view compDir, std::uint64_t address, WorkBudget& budget)
{
    const std::optional<LineHeader> header = ReadLineHeader(sections, unit, offset, budget);
    if (!header)
        return std::nullopt;
    LineMachine machine(*header, address);
    const std::optional<Row> row = machine.Run(header->program, budget);
    if (!row)
        return std::nullopt;
    SourceLine place;
    place.file = FilePath(sections, *header, row->file, compDir);
    place.line = row->line <= UINT_MAX ? static_cast<unsigned>(row->line) : 0;
    return place;
}

} // namespace korvane::tools
