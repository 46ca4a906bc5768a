#pragma once
// The checks on what GetMyText returned, made on the answer's block as Korvane takes it over.

namespace korvane::libcall
{
class AnswerBlock;
}

namespace korvane::runtime
{
class InvalidPointer;
}

namespace korvane::tools
{

class CheckReport;

// The answer as Korvane took it over: null, or 4 bytes past the start of a live block of the host's
// memory manager; checks that the block's size header is right and that a NUL ends the text inside
// the block, and prints the answer's text.
void CheckAnswerTaken(const libcall::AnswerBlock& answer, CheckReport& report);

// The answer Korvane refused to take over: no live block starts 4 bytes before it.
void CheckAnswerRefused(const runtime::InvalidPointer& refused, CheckReport& report);

} // namespace korvane::tools
