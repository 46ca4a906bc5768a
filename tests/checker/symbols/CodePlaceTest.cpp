// The symbol reader against places.c and members.cpp built in each way the build makes them
// (tests/checker/symbols/CMakeLists.txt): the addresses come from the libraries themselves (loaded here,
// their exports called), the lines from the markers in their sources. DamagedImageTest.cpp damages them.

#include "tests/checker/symbols/MarkedLines.h"
#include "tests/checker/symbols/PlacesLibrary.h"
#include "tools/KorvaneCheck/symbols/CodePlace.h"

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

bool EndsWith(const std::wstring& text, const std::wstring& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class CodePlaceOfBuild : public testing::TestWithParam<Build>
{
  protected:
    void SetUp() override { ASSERT_TRUE(library_.Loaded()) << "cannot load " << GetParam().name; }

    const std::wstring path_ = PlacesLibraryPath(GetParam().name);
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
                EXPECT_EQ(place->line, MarkedLine(L"places.c", call.marker));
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
    {"gcc-dwarf5-alone", Tells::FunctionAndLine},
    {"clang-dwarf5-alone", Tells::FunctionAndLine},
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

// C++: a member function defined outside its class (its DWARF entry has no name of its own, only a
// reference to the declaration, which sits inside the class inside the namespace), and a function
// inlined into its caller, named by the inlined copy's abstract origin.
TEST(CodePlaceInCxx, IsQualifiedByNamespaceAndClassAndNamesTheInlinedFunction)
{
    struct Call
    {
        const char* exportName;
        const wchar_t* function;
        const char* marker;
    };
    const Call calls[] = {
        {"PlaceInMember", L"places::Box::Where", "member-call"},
        {"PlaceThroughInlined", L"places::InlinedWhere", "inlined-call"},
    };
    for (const char* build :
         {"gcc-dwarf4-members", "gcc-dwarf5-members", "clang-dwarf4-members", "clang-dwarf5-members"})
    {
        const std::wstring path = PlacesLibraryPath(build);
        const PlacesLibrary library(path);
        ASSERT_TRUE(library.Loaded()) << build;
        for (const Call& call : calls)
        {
            // The call instruction's last byte: after an inlined call the caller's own code may follow.
            const std::uint32_t rva = library.CallRva(call.exportName) - 1;
            SCOPED_TRACE(testing::Message() << build << ": " << call.exportName << " at RVA 0x" << std::hex << rva);
            const std::optional<CodePlace> place = PlaceInImage(path, rva);
            ASSERT_TRUE(place);
            EXPECT_EQ(place->function, call.function);
            EXPECT_EQ(place->line, MarkedLine(L"members.cpp", call.marker));
            EXPECT_TRUE(EndsWith(place->file, L"members.cpp")) << testing::PrintToString(place->file);
        }
    }
}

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
