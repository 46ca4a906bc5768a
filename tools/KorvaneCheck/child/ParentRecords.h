#pragma once
// A child process's report: each finding, note and remark goes to the parent as a record
// (shared/Records.h) the moment it is made, so that it is on its way even if the library ends the
// process a moment later.

#include "tools/KorvaneCheck/shared/CheckReport.h"
#include "tools/KorvaneCheck/shared/Records.h"

namespace korvane::tools
{

class ParentRecords final : public CheckReport
{
  public:
    void Add(Finding finding) override { WriteFinding(finding); }
    void Note(std::wstring_view text) override { WriteRecord(RecordKind::Note, text); }
    void Remark(std::wstring_view text) override { WriteRecord(RecordKind::Remark, text); }
};

} // namespace korvane::tools
