#pragma once
// The checks on what GetMyText returned, made on the answer's block as Korvane takes it over.

#include "libcall/LibraryContract.h"

namespace korvane::tools
{

class Report;

// Takes the answer over as Korvane does and checks that `answer` is null or 4 bytes past the start
// of a live block of the host's memory manager, that the block's size header is right and that a NUL
// ends the text inside the block; prints the answer's text; releases the block. Reads nothing
// through `answer` unless the memory manager knows its block.
void CheckAnswer(const wchar_t* answer, libcall::TextFunction getMyText, Report& report);

} // namespace korvane::tools
