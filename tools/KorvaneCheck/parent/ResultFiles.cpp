#include "tools/KorvaneCheck/parent/ResultFiles.h"

#include "runtime/errors/Errors.h"
#include "runtime/win32/HandleOwner.h"
#include "runtime/win32/SystemError.h"
#include "runtime/win32/TextEncoding.h"
#include "tools/KorvaneCheck/shared/ConsoleText.h"

#include <cstdio>
#include <optional>

#include <windows.h>

namespace korvane::tools
{
namespace
{

// Warning is answered by the default, so a status added later reads as "warning" until it gets a
// case here.
std::string_view StatusName(Status status)
{
    switch (status)
    {
    case Status::Pass:
        return "pass";
    case Status::Fail:
        return "fail";
    default:
        return "warning";
    }
}

// Derived from the exit code alone, not from the findings, so it agrees with the exitCode member
// printed beside it; a code other than AllHold and SomeFail reads as "cannot-check".
std::string_view Outcome(const LibraryResult& result)
{
    return result.exitCode == AllHold ? "pass" : result.exitCode == SomeFail ? "fail" : "cannot-check";
}

std::string FileName(const std::wstring& path)
{
    // Either separator counts, whichever comes last: C:\a/b.dll gives b.dll. A path without one is
    // taken whole.
    const auto slash = path.find_last_of(L"\\/");
    return runtime::ToUtf8(slash == std::wstring::npos ? path : path.substr(slash + 1));
}

// True for either half of a pair, so it means "unpaired" only after the pairs have been taken out,
// as Rewritten does before it calls an escape.
bool IsSurrogate(wchar_t unit)
{
    return unit >= 0xD800 && unit <= 0xDFFF;
}

// `text` with each code unit that is no half of a surrogate pair replaced by what `escape` makes of it
// (nothing: the unit stays), in UTF-8; a pair stays as it is.
template <typename Escape> std::string Rewritten(std::wstring_view text, Escape escape)
{
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const wchar_t unit = text[i];
        // Pairs go first because both escapes treat each surrogate they see as unpaired. The i++
        // below and the loop's own ++i together step over both halves: with a pair at index 1, i
        // goes 0, 1, 3.
        if (IsSurrogatePairAt(text, i))
        {
            out.append(text.substr(i++, 2));
            continue;
        }
        // What the escape returns is appended and not looked at again, so the & of an inserted
        // &amp; is not escaped a second time.
        const std::optional<std::wstring> replaced = escape(unit);
        if (replaced)
            out += *replaced;
        else
            out += unit;
    }
    return runtime::ToUtf8(out);
}

// The format must hold exactly one conversion, for an unsigned value. The longest result used
// here, \x{FFFF}, takes 8 units and the terminator, well within the 16.
std::wstring CodeEscape(const wchar_t* format, wchar_t unit)
{
    wchar_t code[16];
    std::swprintf(code, 16, format, static_cast<unsigned>(unit));
    return code;
}

// A JSON string: quotes, backslashes and control characters escaped; an unpaired surrogate, which
// UTF-8 cannot carry, as its \u escape.
std::string Json(std::wstring_view text)
{
    const auto escape = [](wchar_t unit) -> std::optional<std::wstring> {
        if (unit == L'"' || unit == L'\\')
            return std::wstring{L'\\', unit};
        if (unit < 0x20 || IsSurrogate(unit))
            return CodeEscape(L"\\u%04X", unit);
        return std::nullopt;
    };
    // The enclosing quotes are added outside Rewritten, which would escape them.
    std::string json(1, '"');
    json += Rewritten(text, escape);
    json += '"';
    return json;
}

// Text for an XML attribute or element: the five special characters escaped, and what XML 1.0 may
// not hold at all (control characters, unpaired surrogates, U+FFFE and U+FFFF) spelled as \x{XXXX}.
std::string Xml(std::wstring_view text)
{
    return Rewritten(text, [](wchar_t unit) -> std::optional<std::wstring> {
        switch (unit)
        {
        case L'&':
            return L"&amp;";
        case L'<':
            return L"&lt;";
        case L'>':
            return L"&gt;";
        case L'"':
            return L"&quot;";
        case L'\'':
            return L"&apos;";
        default:
            // Tab, line feed and carriage return are legal in XML 1.0 and pass unchanged. The
            // \x{XXXX} spelling is for a person: an XML reader sees those characters literally and
            // does not turn them back.
            if ((unit < 0x20 && unit != L'\t' && unit != L'\n' && unit != L'\r') || IsSurrogate(unit) || unit >= 0xFFFE)
                return CodeEscape(L"\\x{%04X}", unit);
            return std::nullopt;
        }
    });
}

// Milliseconds as JUnit's seconds: "0.042".
std::string Seconds(unsigned long long milliseconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%llu.%03llu", milliseconds / 1000, milliseconds % 1000);
    return text;
}

unsigned long long SuiteMilliseconds(const LibraryResult& result)
{
    unsigned long long total = 0;
    for (const RoundFinding& item : result.findings)
        total += item.finding.milliseconds;
    return total;
}

// The one rule for what JUnit calls a failure, shared by the suite's count, its test cases and the
// grand total so that they agree. One Fail and two Warnings make 3 failures for a strict library
// and 1 otherwise.
bool CountsAsFailure(const LibraryResult& result, Status status)
{
    return status == Status::Fail || (status == Status::Warning && result.strict);
}

// The subject tells apart findings of one check within a round, and the round tells apart its
// repeats. The joined name is escaped here, so a caller must not pass it through Xml again.
std::string TestCaseName(const RoundFinding& item)
{
    std::wstring name(InfoOf(item.finding.id).key);
    if (!item.finding.subject.empty())
        name += L" " + item.finding.subject;
    return Xml(name + L" [" + item.round + L"]");
}

void AppendSuite(const LibraryResult& result, std::string& out)
{
    const std::string library = Xml(runtime::FromUtf8(FileName(result.path)));
    int failures = 0;
    for (const RoundFinding& item : result.findings)
        failures += CountsAsFailure(result, item.finding.status) ? 1 : 0;
    const int errors = result.cannotCheck ? 1 : 0;
    const std::size_t skipped = result.skipped.size() + result.notRun.size();
    const std::size_t tests = result.findings.size() + skipped + (errors != 0 ? 1 : 0);
    out += "  <testsuite name=\"" + library + "\" tests=\"" + std::to_string(tests) + "\" failures=\"" +
           std::to_string(failures) + "\" errors=\"" + std::to_string(errors) + "\" skipped=\"" +
           std::to_string(skipped) + "\" time=\"" + Seconds(SuiteMilliseconds(result)) + "\">\n";
    out += "    <properties><property name=\"path\" value=\"" + Xml(result.path) + "\"/></properties>\n";
    for (const RoundFinding& item : result.findings)
    {
        const Finding& finding = item.finding;
        out += "    <testcase classname=\"" + library + "\" name=\"" + TestCaseName(item) + "\" time=\"" +
               Seconds(finding.milliseconds) + "\"";
        const std::string expected = "expected " + Xml(InfoOf(finding.id).expectation);
        const std::string found = "found " + Xml(finding.found);
        if (CountsAsFailure(result, finding.status))
        {
            // What was found is what a CI page shows first; the expectation is in the body.
            out += ">\n      <failure type=\"";
            out += finding.status == Status::Fail ? "FAIL" : "WARN";
            out.append("\" message=\"").append(found).append("\">").append(expected).append("; ").append(found);
            out += "</failure>\n    </testcase>\n";
        }
        else if (finding.status == Status::Warning)
            out.append(">\n      <system-out>WARN ")
                .append(expected)
                .append("; ")
                .append(found)
                .append("</system-out>\n    </testcase>\n");
        else
            out += "/>\n";
    }
    for (const CheckId id : result.skipped)
        out += "    <testcase classname=\"" + library + "\" name=\"" + Xml(InfoOf(id).key) +
               "\" time=\"0.000\">\n      <skipped message=\"skipped as asked\"/>\n    </testcase>\n";
    for (const NotRunCheck& check : result.notRun)
        out += "    <testcase classname=\"" + library + "\" name=\"" + Xml(InfoOf(check.id).key) +
               "\" time=\"0.000\">\n      <skipped message=\"not run: " + Xml(check.why) + "\"/>\n    </testcase>\n";
    if (result.cannotCheck)
        out += "    <testcase classname=\"" + library + "\" name=\"checker\">\n      <error message=\"" +
               Xml(*result.cannotCheck) + "\"/>\n    </testcase>\n";
    out += "  </testsuite>\n";
}

} // namespace

std::string ResultsAsJson(const std::vector<LibraryResult>& results)
{
    std::string out = "{\n  \"checker\": " + Json(L"KorvaneCheck " KORVANE_CHECKER_VERSION) + ",\n  \"libraries\": [";
    for (std::size_t l = 0; l < results.size(); ++l)
    {
        const LibraryResult& result = results[l];
        out += l == 0 ? "\n" : ",\n";
        out += "    {\n      \"library\": " + Json(result.path) + ",\n      \"result\": \"" +
               std::string(Outcome(result)) + "\",\n      \"exitCode\": " + std::to_string(result.exitCode) + ",\n";
        if (result.cannotCheck)
            out += "      \"cannotCheck\": " + Json(*result.cannotCheck) + ",\n";
        out += "      \"skipped\": [";
        for (std::size_t i = 0; i < result.skipped.size(); ++i)
            out += (i == 0 ? "" : ", ") + Json(InfoOf(result.skipped[i]).key);
        out += "],\n      \"checks\": [";
        for (std::size_t i = 0; i < result.findings.size(); ++i)
        {
            const RoundFinding& item = result.findings[i];
            out += i == 0 ? "\n" : ",\n";
            out += "        {\"id\": " + Json(InfoOf(item.finding.id).key) + ", \"status\": \"" +
                   std::string(StatusName(item.finding.status)) + "\", \"round\": " + Json(item.round);
            if (!item.finding.subject.empty())
                out += ", \"subject\": " + Json(item.finding.subject);
            out += ", \"milliseconds\": " + std::to_string(item.finding.milliseconds) +
                   ", \"expected\": " + Json(InfoOf(item.finding.id).expectation) +
                   ", \"found\": " + Json(item.finding.found) + "}";
        }
        // Every check of the catalogue is in the list: those not made say why.
        auto unmade = [&out, first = result.findings.empty()](CheckId id, std::string_view status,
                                                              const std::wstring& why) mutable {
            out += first ? "\n" : ",\n";
            first = false;
            out += "        {\"id\": " + Json(InfoOf(id).key) + ", \"status\": \"" + std::string(status) +
                   "\", \"round\": null, \"milliseconds\": 0, \"expected\": " + Json(InfoOf(id).expectation) +
                   ", \"found\": " + Json(why) + "}";
        };
        for (const CheckId id : result.skipped)
            unmade(id, "skipped", L"skipped as asked");
        for (const NotRunCheck& check : result.notRun)
            unmade(check.id, "not-run", L"not run: " + check.why);
        const bool none = result.findings.empty() && result.skipped.empty() && result.notRun.empty();
        out += none ? "]\n    }" : "\n      ]\n    }";
    }
    return out + (results.empty() ? "]\n}\n" : "\n  ]\n}\n");
}

std::string ResultsAsJunit(const std::vector<LibraryResult>& results)
{
    std::string suites;
    int tests = 0;
    int failures = 0;
    int errors = 0;
    for (const LibraryResult& result : results)
    {
        AppendSuite(result, suites);
        tests += static_cast<int>(result.findings.size() + result.skipped.size() + result.notRun.size()) +
                 (result.cannotCheck ? 1 : 0);
        for (const RoundFinding& item : result.findings)
            failures += CountsAsFailure(result, item.finding.status) ? 1 : 0;
        errors += result.cannotCheck ? 1 : 0;
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"KorvaneCheck\" tests=\"" +
           std::to_string(tests) + "\" failures=\"" + std::to_string(failures) + "\" errors=\"" +
           std::to_string(errors) + "\">\n" + suites + "</testsuites>\n";
}

void WriteResultFile(const std::wstring& path, const std::string& content)
{
    // CREATE_ALWAYS empties an existing file at once, so earlier results are gone even if the
    // write then fails. Share mode 0 keeps others from opening the file while this handle is open.
    const runtime::KernelHandleOwner file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    // Without a handle the write is not tried. A short write counts as a failure, and so does
    // content whose size the cast to DWORD would cut, since the count written is compared with the
    // full size.
    if (!file || !WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr) ||
        written != content.size())
        throw runtime::Error(runtime::FailedCallText(L"The results could not be written to " + path));
}

} // namespace korvane::tools
