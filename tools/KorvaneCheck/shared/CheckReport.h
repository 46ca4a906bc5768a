#pragma once
// Where the checks report what they found: one finding per check (and per subject, such as one
// import), its expectation the catalogue's. A child process sends its findings to the parent
// (child/ParentRecords.h); the parent prints them and keeps them for the summary and the result files
// (parent/ConsoleReport.h).

#include "tools/KorvaneCheck/shared/Finding.h"

#include <string>
#include <string_view>

namespace korvane::tools
{

class CheckReport
{
  public:
    // "  PASS id: expected <the catalogue's>; found <found>" (or FAIL).
    void Check(CheckId id, bool holds, std::wstring_view found)
    {
        Add({id, holds ? Status::Pass : Status::Fail, {}, std::wstring(found)});
    }
    // The same for a check about one thing of several, such as one import: "  PASS id subject: ...".
    void CheckSubject(CheckId id, std::wstring_view subject, bool holds, std::wstring_view found)
    {
        Add({id, holds ? Status::Pass : Status::Fail, std::wstring(subject), std::wstring(found)});
    }
    // "  WARN id subject: ...": something a person must know about, which does not break the contract by
    // itself.
    void Warn(CheckId id, std::wstring_view subject, std::wstring_view found)
    {
        Add({id, Status::Warning, std::wstring(subject), std::wstring(found)});
    }

    virtual void Add(Finding finding) = 0;
    // A detail that is no check, such as the answer's text: printed when verbose.
    virtual void Note(std::wstring_view text) = 0;
    // A line that is no check but says why a check could not be made: printed in any case.
    virtual void Remark(std::wstring_view text) = 0;

  protected:
    CheckReport() = default;
    ~CheckReport() = default;
    CheckReport(const CheckReport&) = default;
    CheckReport& operator=(const CheckReport&) = default;
};

} // namespace korvane::tools
