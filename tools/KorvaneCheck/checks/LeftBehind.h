#pragma once
// What a library left behind that the session found and undid before the library's code went: one
// check for each kind of thing, whose line names each, the step that made it, and how the library
// undoes it itself.

#include "libcall/watch/Leftover.h"
#include "tools/KorvaneCheck/shared/Catalogue.h"

#include <string>
#include <vector>

namespace korvane::tools
{

class CheckReport;

// The check a kind of leftover fails.
CheckId CheckOf(libcall::LeftoverKind kind) noexcept;

// One leftover for a person: what it was, which step made it, that Korvane undid it, and how the
// library undoes it itself.
std::wstring LeftoverLine(const libcall::Leftover& leftover);

// Reports each check of `checks` that no leftover of `leftovers` fails as passed, and each other as
// failed with its leftovers' lines.
void CheckLeftBehind(const std::vector<libcall::Leftover>& leftovers, const std::vector<CheckId>& checks,
                     CheckReport& report);

// The lines of the leftovers that fail `check`.
std::vector<std::wstring> LeftoverLines(const std::vector<libcall::Leftover>& leftovers, CheckId check);

} // namespace korvane::tools
