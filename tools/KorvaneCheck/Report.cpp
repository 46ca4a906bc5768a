#include "tools/KorvaneCheck/Report.h"

#include "tools/KorvaneCheck/ConsoleText.h"

#include <string>

namespace korvane::tools
{

void Report::Heading(std::wstring_view text) const
{
    WriteLine(text);
}

void Report::Check(bool holds, std::wstring_view name, std::wstring_view expected, std::wstring_view found)
{
    ++(holds ? passed_ : failed_);
    std::wstring line = holds ? L"  PASS " : L"  FAIL ";
    line.append(name).append(L": expected ").append(expected).append(L"; found ").append(found);
    WriteLine(line);
}

void Report::Note(std::wstring_view text) const
{
    WriteLine(std::wstring(L"       ") + std::wstring(text));
}

void Report::Summary() const
{
    const std::wstring counts = std::to_wstring(passed_ + failed_) + L" checks, " + std::to_wstring(passed_) +
                                L" passed, " + std::to_wstring(failed_) + L" failed: ";
    WriteLine(L"Summary: " + counts +
              (failed_ == 0 ? L"the library keeps Korvane's contract." : L"the library breaks Korvane's contract."));
}

} // namespace korvane::tools
