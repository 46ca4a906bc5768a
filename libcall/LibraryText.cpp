#include "LibraryText.h"

#include "AnswerBlock.h"
#include "LoadedLibrary.h"

#include "../runtime/FaultGuard.h"

#include <string_view>

#include <windows.h>

namespace
{

// A bare file name: the system's library search order decides which file is loaded.
constexpr wchar_t LibraryFileName[] = L"mySampleLibrary.dll";
constexpr std::wstring_view ExportName = L"GetMyText";

// GetProcAddress looks exports up by their 8-bit name, in the system's ANSI code page.
std::string AnsiText(std::wstring_view text)
{
    const int size =
        WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), ansi.data(), size, nullptr, nullptr);
    return ansi;
}

} // namespace

std::wstring GetTextFromLibrary(std::wstring input)
{
    std::wstring result = LibraryNotFoundText;

    const LoadedLibrary library(LoadLibraryW(LibraryFileName));
    if (!library)
        return result;

    const FARPROC getMyText = GetProcAddress(library.Handle(), AnsiText(ExportName).c_str());
    if (getMyText == nullptr)
    {
        result = ExportNotFoundText;
        return result;
    }

    // `input` is this call's own copy: c_str() is NUL-terminated, a lone NUL for the empty text.
    const auto* const answer = static_cast<const wchar_t*>(rtl::CallGuarded(getMyText, input.c_str()));
    {
        // Copy, then release (leaving this scope), then unload (leaving the function).
        const AnswerBlock block = AnswerBlock::TakeOver(answer);
        result = block.Text();
    }
    return result;
}
