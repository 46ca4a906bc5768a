// The constructors of the exceptions that report a broken library: each takes its text from the one
// table of texts (LibraryFaultText), so that the record and its words cannot drift apart.
#include "runtime/errors/Errors.h"
#include "runtime/errors/LibraryFaultText.h"

#include <utility>

namespace korvane::runtime
{

InvalidPointer::InvalidPointer(InvalidAnswerRecord record)
    : Error(InvalidAnswerMessage(record)), answer_(std::move(record))
{
}

LibraryFault::LibraryFault(FaultRecord record) : Error(LibraryFaultMessage(record)), record_(std::move(record)) {}

LibraryCxxException::LibraryCxxException(std::wstring library, std::wstring text, bool standard)
    : Error(LibraryCxxExceptionMessage(library, text, standard)), library_(std::move(library)), text_(std::move(text))
{
}

} // namespace korvane::runtime
