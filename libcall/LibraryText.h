#pragma once
// The library text call: one text in, one text out, through "GetMyText" of "mySampleLibrary.dll",
// which is loaded for the length of one call only.

#include "libcall/LibraryContract.h"

#include <string>

namespace korvane::libcall
{

// Loads the library, hands `input` to its "GetMyText", copies the answer, releases the answer's block
// through the program's memory manager, unloads the library and returns the copy: one LibrarySession.
// Returns LibraryNotFoundText when the library cannot be loaded and ExportNotFoundText when it has no
// such export. A fault or exception inside the library, and an answer that is not one of the memory
// manager's blocks (InvalidPointer), come out as exceptions, after the library has been unloaded. The
// caller's state afterwards is what it was before, whatever the library did.
// `input` is the call's own copy, which the library sees: pass a temporary or std::move a large text.
std::wstring GetTextFromLibrary(std::wstring input);

} // namespace korvane::libcall
