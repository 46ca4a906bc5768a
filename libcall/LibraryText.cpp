#include "libcall/LibraryText.h"

#include "libcall/AnswerBlock.h"
#include "libcall/LibraryLoad.h"
#include "libcall/TextFunctionCall.h"
#include "runtime/guard/UnhandledFilterKeeper.h"

namespace korvane::libcall
{

// By value on purpose: the library sees this call's own copy, so a library that writes into its input
// cannot change the caller's text.
std::wstring GetTextFromLibrary(std::wstring input) // NOLINT(performance-unnecessary-value-param)
{
    std::wstring result = LibraryNotFoundText;

    // Saved before the load: a library may change the settings in its DllMain too. Declared first, so
    // that they are put back once more after the unload.
    const runtime::FloatingPointState programSettings = runtime::FloatingPointState::Current();
    const runtime::RestoreOnExit restoreAtExit(programSettings);
    // A filter the library set, at its load, in GetMyText or at its unload, would point into code that
    // is gone: the program's is put back after the unload.
    const runtime::UnhandledFilterKeeper keepFilter;

    const runtime::ModuleOwner library = LoadLibraryQuietly(LibraryFileName);
    if (!library)
        return result;

    const TextFunction getMyText = FindTextFunction(library.Get());
    if (getMyText == nullptr)
    {
        result = ExportNotFoundText;
        return result;
    }

    // `input` is this call's own copy: c_str() is NUL-terminated, a lone NUL for the empty text.
    // Copy, then release (leaving this scope), then unload (leaving the function).
    {
        const AnswerBlock answer =
            AnswerBlock::TakeOver(CallTextFunction(getMyText, input.c_str(), programSettings), getMyText);
        result = answer.Text();
    }
    return result;
}

} // namespace korvane::libcall
