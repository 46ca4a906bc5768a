#include "tools/KorvaneCheck/symbols/CoffSymbols.h"

#include <optional>
#include <string_view>

#include <windows.h>

namespace korvane::tools
{
namespace
{

// A symbol's type says "function" in its derived-type bits (DTYPE_FUNCTION, 0x20).
constexpr std::uint16_t DerivedTypeMask = 0x30;
constexpr std::uint16_t DerivedTypeFunction = 0x20;

struct CoffSymbol
{
    std::string_view name;
    std::uint32_t value = 0;
    std::int16_t sectionNumber = 0;
    std::uint16_t type = 0;
    std::uint8_t storageClass = 0;
    std::uint8_t auxiliaryCount = 0;
};

std::optional<CoffSymbol> ReadSymbol(ByteReader& records, const CoffSymbolTable& table)
{
    ByteReader record = records.Take(IMAGE_SIZEOF_SYMBOL);
    CoffSymbol symbol;
    const Bytes shortName = record.Take(8).Rest();
    symbol.value = record.U32();
    symbol.sectionNumber = static_cast<std::int16_t>(record.U16());
    symbol.type = record.U16();
    symbol.storageClass = record.U8();
    symbol.auxiliaryCount = record.U8();
    if (!record.Ok())
        return std::nullopt;
    ByteReader nameField(shortName);
    if (nameField.U32() == 0)
    {
        // A long name: its offset in the string table follows four zero bytes.
        ByteReader strings(table.strings);
        strings.Seek(nameField.U32());
        symbol.name = strings.CString();
        if (!strings.Ok())
            return std::nullopt;
    }
    else
    {
        const std::string_view name(reinterpret_cast<const char*>(shortName.data()), shortName.size());
        symbol.name = name.substr(0, name.find('\0'));
    }
    return symbol;
}

bool IsFunction(const CoffSymbol& symbol)
{
    return (symbol.type & DerivedTypeMask) == DerivedTypeFunction &&
           (symbol.storageClass == IMAGE_SYM_CLASS_EXTERNAL || symbol.storageClass == IMAGE_SYM_CLASS_STATIC);
}

} // namespace

std::string NearestFunctionSymbol(const PeImage& image, std::uint32_t rva, WorkBudget& budget)
{
    const PeSection* section = image.SectionAt(rva);
    const CoffSymbolTable& table = image.Symbols();
    if (section == nullptr || !section->IsCode() || table.count == 0)
        return {};
    // In an image, a symbol's value is its offset in its section.
    const std::uint32_t offset = rva - section->rva;
    ByteReader records(table.records);
    std::optional<CoffSymbol> best;
    for (std::uint32_t index = 0; index < table.count; ++index)
    {
        if (!budget.Spend())
            return {};
        const std::optional<CoffSymbol> symbol = ReadSymbol(records, table);
        if (!symbol)
            return {};
        records.Skip(static_cast<std::uint64_t>(symbol->auxiliaryCount) * IMAGE_SIZEOF_SYMBOL);
        index += symbol->auxiliaryCount;
        if (IsFunction(*symbol) && symbol->sectionNumber == section->number && symbol->value <= offset &&
            (!best || symbol->value > best->value) && !symbol->name.empty())
            best = symbol;
    }
    return best ? std::string(best->name) : std::string();
}

} // namespace korvane::tools
