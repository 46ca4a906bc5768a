// What the default report shows for each kind of exception, and the application title it is shown
// under. The window tests see the same through real message boxes; the silent kind can only be seen
// here, by the absence of a text.
#include "runtime/win32/ApplicationTitle.h"
#include "runtime/errors/ErrorMessage.h"
#include "runtime/errors/Errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

namespace korvane::tests
{
namespace
{

struct ReportCase
{
    const char* what;
    std::function<void()> raise;
    std::wstring message;
    bool silent;
};

TEST(ErrorReport, EveryKindOfExceptionHasATextAndOnlyAbortIsSilent)
{
    const ReportCase cases[] = {
        {"our own", [] { throw runtime::Error(L"Zażółć"); }, L"Zażółć", false},
        {"invalid pointer", [] { throw runtime::InvalidPointer(); }, L"Invalid pointer operation", false},
        {"abort", [] { throw runtime::SilentAbort(); }, L"", true},
        {"out of memory", [] { throw std::bad_alloc(); }, L"Out of memory", false},
        {"standard, UTF-8 text", [] { throw std::runtime_error("gęś"); }, L"gęś", false},
        {"anything else", [] { throw 42; }, L"An unknown exception occurred.", false},
    };
    for (const ReportCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        try
        {
            c.raise();
        }
        catch (...)
        {
            EXPECT_EQ(runtime::MessageOf(std::current_exception()), c.message);
            EXPECT_EQ(runtime::IsSilent(std::current_exception()), c.silent);
        }
    }
}

TEST(ErrorReport, TitleIsTheFileNameUpToItsFirstFullStopWithTheFirstLetterKept)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"C:\\Program Files\\Korvane\\Korvane.exe", L"Korvane"},
        {L"C:\\apps\\KORVANE.EXE", L"Korvane"},
        {L"C:\\x.y\\my.tool.EXE", L"my"},
        {L"Z:/tmp/MyApp.Test.exe", L"Myapp"},
        {L"C:\\ŻÓŁW.exe", L"Żółw"},
        {L"C:\\noextension", L"noextension"},
    };
    for (const auto& [path, title] : cases)
        EXPECT_EQ(runtime::ApplicationTitleFor(path), title);
}

} // namespace
} // namespace korvane::tests
