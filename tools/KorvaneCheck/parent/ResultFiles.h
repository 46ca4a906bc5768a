#pragma once
// The results of a run in the two forms CI systems read: JSON, one object per library with its
// checks, and JUnit XML, one test suite per library and one test case per check and round. Both are
// UTF-8; the check ids are the catalogue's.

#include "tools/KorvaneCheck/parent/Checker.h"

#include <string>
#include <vector>

namespace korvane::tools
{

std::string ResultsAsJson(const std::vector<LibraryResult>& results);
std::string ResultsAsJunit(const std::vector<LibraryResult>& results);

// Writes `content` to the file at `path`; throws runtime::Error when it cannot.
void WriteResultFile(const std::wstring& path, const std::string& content);

} // namespace korvane::tools
