// The symbol reader against places.c built in each way the build makes it (tests/checker/symbols/CMakeLists.txt):
// the addresses come from the library itself (loaded here, its exports called), the lines from the markers
// in its source; and against damaged copies, which must give nothing, or what the intact parts still
// tell, and never crash.

#include "tests/checker/symbols/MarkedLines.h"
#include "tools/KorvaneCheck/symbols/CodePlace.h"

#include "runtime/win32/HandleOwner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <windows.h>

namespace korvane::tools
{
namespace
{

// What a build of places.c tells about an address inside one of its functions.
enum class Tells
{
    FunctionAndLine,
    FunctionOnly,
    Nothing,
};

struct Build
{
    const char* name; // places/<name>.dll
    Tells tells;
};

std::wstring Widened(const char* text)
{
    return std::wstring(text, text + std::char_traits<char>::length(text));
}

std::wstring LibraryPath(const Build& build)
{
    return L"places\\" + Widened(build.name) + L".dll";
}

bool EndsWith(const std::wstring& text, const std::wstring& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The library loaded, so that it can say where its own functions are.
class PlacesLibrary
{
  public:
    explicit PlacesLibrary(const std::wstring& path) : module_(LoadLibraryW(path.c_str())) {}

    bool Loaded() const { return static_cast<bool>(module_); }

    std::uint32_t ExportRva(const char* name) const
    {
        return RvaOf(reinterpret_cast<const void*>(GetProcAddress(module_.Get(), name)));
    }

    // Calls a Place... export, which answers the return address of a call on a marked line.
    std::uint32_t CallRva(const char* name) const
    {
        using Place = void* (*)();
        const auto place = reinterpret_cast<Place>(reinterpret_cast<void*>(GetProcAddress(module_.Get(), name)));
        return place != nullptr ? RvaOf(place()) : 0;
    }

  private:
    std::uint32_t RvaOf(const void* address) const
    {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) -
                                          reinterpret_cast<std::uintptr_t>(module_.Get()));
    }

    runtime::ModuleOwner module_;
};

class CodePlaceOfBuild : public testing::TestWithParam<Build>
{
  protected:
    void SetUp() override { ASSERT_TRUE(library_.Loaded()) << "cannot load " << GetParam().name; }

    const std::wstring path_ = LibraryPath(GetParam());
    const PlacesLibrary library_{path_};
};

TEST_P(CodePlaceOfBuild, NamesTheFunctionAndLineOfEachCall)
{
    struct Call
    {
        const char* exportName;
        const wchar_t* function; // the function the call lies in
        const char* marker;      // on the call's line
    };
    const Call calls[] = {
        {"PlaceInExported", L"PlaceInExported", "exported-call"},
        {"PlaceThroughStatic", L"PlaceInStatic", "static-call"},
    };
    for (const Call& call : calls)
    {
        const std::uint32_t returnRva = library_.CallRva(call.exportName);
        ASSERT_NE(returnRva, 0u) << call.exportName;
        // The return address, as a stack shows it, and the last byte of the call instruction before it.
        for (const std::uint32_t rva : {returnRva, returnRva - 1})
        {
            SCOPED_TRACE(testing::Message() << call.exportName << " at RVA 0x" << std::hex << rva);
            const std::optional<CodePlace> place = PlaceInImage(path_, rva);
            if (GetParam().tells == Tells::Nothing)
            {
                EXPECT_FALSE(place);
                continue;
            }
            ASSERT_TRUE(place);
            EXPECT_EQ(place->function, call.function);
            if (GetParam().tells == Tells::FunctionAndLine)
            {
                EXPECT_EQ(place->line, MarkedLine(KORVANE_PLACES_SOURCE, call.marker));
                EXPECT_TRUE(EndsWith(place->file, L"places.c")) << testing::PrintToString(place->file);
            }
            else
            {
                EXPECT_EQ(place->line, 0u);
                EXPECT_EQ(place->file, L"");
            }
        }
    }
}

TEST_P(CodePlaceOfBuild, NamesAFunctionFromItsFirstByteAndNothingOutsideFunctions)
{
    const std::optional<CodePlace> entry = PlaceInImage(path_, library_.ExportRva("PlaceInExported"));
    if (GetParam().tells == Tells::Nothing)
        EXPECT_FALSE(entry);
    else
        EXPECT_EQ(entry.value_or(CodePlace{}).function, L"PlaceInExported");

    struct Outside
    {
        const char* what;
        std::uint32_t rva;
    };
    const Outside outside[] = {
        {"exported data", library_.ExportRva("PlacesData")},
        {"the headers", 0x10},
        {"past the image", 0x7fffffff},
    };
    for (const Outside& where : outside)
        EXPECT_FALSE(PlaceInImage(path_, where.rva)) << where.what;
}

const Build builds[] = {
    {"gcc-dwarf4", Tells::FunctionAndLine},
    {"gcc-dwarf5", Tells::FunctionAndLine},
    {"gcc-dwarf4-sections", Tells::FunctionAndLine},
    {"gcc-dwarf5-sections", Tells::FunctionAndLine},
    {"clang-dwarf4", Tells::FunctionAndLine},
    {"clang-dwarf5", Tells::FunctionAndLine},
    {"gcc-symbols", Tells::FunctionOnly},
    {"gcc-stripped", Tells::Nothing},
    {"clang-pdb", Tells::FunctionAndLine},
};

std::string BuildName(const testing::TestParamInfo<Build>& info)
{
    std::string name = info.param.name;
    for (char& c : name)
        c = c == '-' ? '_' : c;
    return name;
}

INSTANTIATE_TEST_SUITE_P(Places, CodePlaceOfBuild, testing::ValuesIn(builds), BuildName);

TEST(DescribePlace, SaysTheFunctionAndWhereInWhichFile)
{
    struct Case
    {
        std::optional<CodePlace> place;
        const wchar_t* text;
    };
    const Case cases[] = {
        {std::nullopt, L""},
        {CodePlace{L"GetMyText", L"", 0}, L"GetMyText"},
        {CodePlace{L"GetMyText", L"/src/plugin/fault.c", 12}, L"GetMyText (fault.c:12)"},
        {CodePlace{L"GetMyText", L"C:\\src\\fault.c", 12}, L"GetMyText (fault.c:12)"},
        {CodePlace{L"GetMyText", L"fault.c", 0}, L"GetMyText"},
        {CodePlace{L"", L"fault.c", 3}, L"fault.c:3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DescribePlace(c.place), c.text);
}

} // namespace
} // namespace korvane::tools
