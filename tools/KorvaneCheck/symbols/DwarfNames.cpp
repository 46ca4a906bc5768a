#include "tools/KorvaneCheck/symbols/DwarfNames.h"

#include <optional>
#include <string_view>
#include <vector>

namespace korvane::tools
{
namespace
{

using dwarf::Tag;

// How many references a name is followed through: compilers use two at most (an out-of-line copy of an
// inlined member function), and a loop of them must end.
constexpr int MaxReferenceDepth = 8;

struct NameSource
{
    DwarfUnit unit;
    std::uint64_t offset = 0;
    std::string_view name;
    bool plain = false; // DW_AT_name, which the scopes around it qualify; else a linkage name
};

std::optional<std::string_view> NonEmptyText(const DwarfInfo& info, const DwarfUnit& unit,
                                             const std::optional<FormValue>& value)
{
    if (!value)
        return std::nullopt;
    const std::optional<std::string_view> text = TextOf(info.Sections(), unit, *value);
    return text && !text->empty() ? text : std::nullopt;
}

std::optional<NameSource> FindName(DwarfInfo& info, const DwarfUnit& unit, const Entry& entry, int depth)
{
    if (const auto name = NonEmptyText(info, unit, entry.attributes.name))
        return NameSource{unit, entry.offset, *name, true};
    // The declaration a definition refers to has the plain name and sits among the scopes; the linkage
    // name beside the reference is the last resort.
    for (const auto* reference : {&entry.attributes.declarationOf, &entry.attributes.abstractOrigin})
    {
        const std::optional<std::uint64_t> offset = *reference ? ReferenceOf(unit, **reference) : std::nullopt;
        DwarfUnit targetUnit = unit;
        const std::optional<Entry> target =
            offset && depth < MaxReferenceDepth ? info.EntryAt(*offset, targetUnit) : std::nullopt;
        if (!target)
            continue;
        if (std::optional<NameSource> found = FindName(info, targetUnit, *target, depth + 1))
            return found;
    }
    if (const auto linkageName = NonEmptyText(info, unit, entry.attributes.linkageName))
        return NameSource{unit, entry.offset, *linkageName, false};
    return std::nullopt;
}

bool IsScope(Tag tag)
{
    return tag == Tag::Namespace || tag == Tag::ClassType || tag == Tag::StructureType || tag == Tag::UnionType;
}

// Deeper than any program nests its namespaces and classes: past it, the name goes unqualified.
constexpr std::size_t MaxOpenEntries = 256;

// An entry whose children are being read: a namespace or class keeps its name's value, made a text only
// if it holds the target (each text costs a search for its end).
struct OpenEntry
{
    bool isScope = false;
    Tag tag{};
    std::optional<FormValue> name;
};

// The names of the namespaces and classes that hold the entry at `target`, outermost first: the unit is
// read from its start, keeping the entries whose children are still being read. Unnamed classes (a
// lambda's) are left out, as a person's name leaves them out.
std::vector<std::string_view> ScopesAround(DwarfInfo& info, const DwarfUnit& unit, std::uint64_t target)
{
    const AbbreviationTable* table = info.Abbreviations(unit);
    if (table == nullptr)
        return {};
    ByteReader entries = UnitEntries(info.Sections().info, unit);
    std::vector<OpenEntry> open;
    while (entries.Offset() < target)
    {
        const std::optional<Entry> entry = ReadEntry(entries, unit, *table, info.Budget());
        if (!entry)
            return {};
        if (entry->isNull)
        {
            if (!open.empty())
                open.pop_back();
            continue;
        }
        if (!entry->hasChildren)
            continue;
        if (open.size() == MaxOpenEntries)
            return {};
        open.push_back(OpenEntry{IsScope(entry->tag), entry->tag, entry->attributes.name});
    }
    if (entries.Offset() != target)
        return {};
    std::vector<std::string_view> scopes;
    for (const OpenEntry& scope : open)
    {
        if (!scope.isScope)
            continue;
        if (const auto name = NonEmptyText(info, unit, scope.name))
            scopes.push_back(*name);
        else if (scope.tag == Tag::Namespace)
            scopes.push_back("(anonymous namespace)");
    }
    return scopes;
}

} // namespace

std::string FunctionName(DwarfInfo& info, const DwarfUnit& unit, const Entry& entry)
{
    const std::optional<NameSource> source = FindName(info, unit, entry, 0);
    if (!source)
        return {};
    std::string name;
    if (source->plain)
    {
        for (const std::string_view scope : ScopesAround(info, source->unit, source->offset))
        {
            name += scope;
            name += "::";
        }
    }
    name += source->name;
    return name;
}

} // namespace korvane::tools
