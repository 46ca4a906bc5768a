#pragma once
// The checks on what GetMyText returned, made the way Korvane takes an answer over.

namespace korvane::tools
{

class Report;

// Checks that `answer` is null or 4 bytes past the start of a live block of the host's memory
// manager, that the block's size header is right and that a NUL ends the text inside the block;
// prints the answer's text; releases the block as Korvane does. Reads nothing through `answer`
// unless the memory manager knows its block.
void CheckAnswer(const void* answer, Report& report);

} // namespace korvane::tools
