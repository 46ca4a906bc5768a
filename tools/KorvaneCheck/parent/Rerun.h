#pragma once
// The command that checks a library again in one round alone, so that an author can rerun a failure
// while fixing it. A generated input is written to a file first, so that the command needs neither the
// seed nor the other generated inputs.

#include <cstdint>
#include <string>

namespace korvane::tools
{

struct Options;

// "KorvaneCheck --rounds ascii mySampleLibrary.dll", for the library `given` (as the command line gave
// it) checked with `options` and the generated inputs' `seed`, in the round with the key `round`.
std::wstring RerunCommandLine(const Options& options, const std::wstring& given, std::uint32_t seed,
                              const std::wstring& round);

} // namespace korvane::tools
