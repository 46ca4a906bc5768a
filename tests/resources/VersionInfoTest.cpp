// The version record of the built Korvane.exe, read the way Explorer's Details page reads it.
#include "tests/resources/TestedExecutable.h"

#include "runtime/win32/TextEncoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

namespace korvane::tests::resources
{
namespace
{

using runtime::ToUtf8;

// Reads the version record into memory once per test; the queries then return pointers into that
// buffer without copying anything.
class VersionInfo : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const std::wstring exe = TestedExecutable();
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
        ASSERT_GT(size, 0u) << "no version record in " << ToUtf8(exe) << ", error " << GetLastError();
        record.resize(size);
        ASSERT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, record.data()));
    }

    // The value at `path` in the record, or nullptr.
    const void* Query(const std::wstring& path, UINT& length)
    {
        // The unit of `length` depends on the path: bytes for the fixed part and the translation
        // table, characters for a string.
        void* value = nullptr;
        return VerQueryValueW(record.data(), path.c_str(), &value, &length) ? value : nullptr;
    }

    // Must not be resized or replaced while a pointer from Query is in use.
    std::vector<std::byte> record;
};

TEST_F(VersionInfo, FixedPartIsVersionOneOfAnApplication)
{
    UINT length = 0;
    // A lone backslash names the root of the record, where the fixed part is.
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(Query(L"\\", length));
    ASSERT_NE(fixed, nullptr);
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // MAKELONG takes the low word first, and the major number is in the high word: MAKELONG(0, 1)
    // is 0x00010000, major 1 and minor 0. The LS half holds the third and fourth numbers in the
    // same way.
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 1)) << "file version 1.0";
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(0, 0)) << "file version x.x.0.0";
    EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(0, 1)) << "product version 1.0";
    EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(0, 0)) << "product version x.x.0.0";
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    // A flag bit counts only where the mask declares it valid, so bits outside the mask are
    // ignored.
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "no debug, pre-release or patched flags";
}

TEST_F(VersionInfo, TranslationIsUsEnglishWindows1252)
{
    UINT length = 0;
    const auto* pairs = static_cast<const WORD*>(Query(L"\\VarFileInfo\\Translation", length));
    ASSERT_NE(pairs, nullptr);
    // One pair takes two WORDs, 4 bytes; a second translation would make it 8. The check also
    // makes sure that both words may be read.
    ASSERT_EQ(length, 2 * sizeof(WORD)) << "exactly one language and code page pair";
    EXPECT_EQ(pairs[0], 0x0409);
    EXPECT_EQ(pairs[1], 1252);
}

TEST_F(VersionInfo, StringsOfTheTranslation)
{
    struct Expected
    {
        const wchar_t* name;
        const wchar_t* value; // nullptr: any text that is not empty
    };
    const Expected table[] = {
        {L"FileVersion", L"1.0.0.0"}, {L"ProductVersion", L"1.0.0.0"}, {L"FileDescription", L"Korvane"},
        {L"ProductName", L"Korvane"}, {L"InternalName", L"Korvane"},   {L"OriginalFilename", L"Korvane.exe"},
        {L"ProgramID", nullptr},      {L"CompanyName", nullptr},       {L"LegalCopyright", nullptr},
    };
    for (const Expected& expected : table)
    {
        SCOPED_TRACE(ToUtf8(expected.name));
        UINT length = 0;
        // The folder name is the translation pair in hexadecimal: language 0409, then code page
        // 1252, which is 04E4. If the pair in the test above changes, this path has to change with
        // it.
        const auto* text =
            static_cast<const wchar_t*>(Query(std::wstring(L"\\StringFileInfo\\040904E4\\") + expected.name, length));
        // Fatal because the next line builds a string from the pointer, so the rows after a
        // missing string are not tried.
        ASSERT_NE(text, nullptr) << "missing";
        const std::wstring value(text);
        if (expected.value != nullptr)
        {
            EXPECT_EQ(ToUtf8(value), ToUtf8(expected.value));
        }
        else
        {
            EXPECT_FALSE(value.empty());
        }
    }
}

} // namespace
} // namespace korvane::tests::resources
