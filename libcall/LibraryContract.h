#pragma once
// What Korvane and a library agree on: the file, the export, the answer's block, and the two texts
// that stand for a library or an export that is not there.

#include <korvane_plugin.h>

#include <cstddef>
#include <string_view>

namespace korvane::libcall
{

// A bare file name: the system's library search order decides which file is loaded.
inline constexpr wchar_t LibraryFileName[] = L"mySampleLibrary.dll";
inline constexpr std::wstring_view ExportName = L"GetMyText";

// The two failures the call expects; they come back as its result.
inline constexpr wchar_t LibraryNotFoundText[] = L"Błąd: MyLib.dll nie znaleziono!";
inline constexpr wchar_t ExportNotFoundText[] = L"Błąd: Nie znaleziono funkcji GetMyText!";

// The answer's block starts with its size, this many bytes in front of the text.
inline constexpr std::size_t AnswerHeaderSize = KORVANE_ANSWER_HEADER_SIZE;

using TextFunction = KorvaneGetMyTextFunction;

} // namespace korvane::libcall
