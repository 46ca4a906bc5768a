// The text of a failed system call, as the checker's report and the window tests print it: the loader's
// messages name "the file" where Windows leaves an insert, and a message whose inserts cannot be
// filled (error 317 names a message number and a file) is not printed half-filled.
#include "runtime/win32/SystemError.h"

#include <gtest/gtest.h>

#include <string>

#include <windows.h>

namespace korvane::tests
{
namespace
{

TEST(SystemErrorText, NamesTheFileWhereTheLoaderLeavesAnInsert)
{
    const std::wstring text = runtime::SystemErrorText(ERROR_BAD_EXE_FORMAT);
    EXPECT_EQ(text.rfind(L"error 193: ", 0), 0u) << testing::PrintToString(text);
    EXPECT_NE(text.find(L"the file"), std::wstring::npos) << testing::PrintToString(text);
    EXPECT_EQ(text.find(L'%'), std::wstring::npos) << testing::PrintToString(text);
}

TEST(SystemErrorText, NeverPrintsAnInsertItCannotFill)
{
    for (const unsigned long error : {ERROR_MR_MID_NOT_FOUND, ERROR_MOD_NOT_FOUND, ERROR_NOACCESS})
    {
        const std::wstring text = runtime::SystemErrorText(error);
        EXPECT_EQ(text.rfind(L"error " + std::to_wstring(error) + L": ", 0), 0u) << testing::PrintToString(text);
        EXPECT_EQ(text.find(L'%'), std::wstring::npos) << testing::PrintToString(text);
    }
}

} // namespace
} // namespace korvane::tests
