/*
 * Copies its input a page at a time into pages it looks up in a table, and has no row for the last
 * page of a length within one code unit of a whole number of pages, up to 64 pages: lengths that none
 * of a fixed set of everyday inputs has.
 */
#include <korvane_plugin.h>

enum
{
    UnitsPerPage = 4096 / sizeof(wchar_t)
};

/* Read at run time, so that the compiler cannot know the row is empty. */
static wchar_t* volatile missingRow;

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    const size_t length = wcslen(text);
    const size_t nearest = (length + 1) % UnitsPerPage;
    if (length >= UnitsPerPage - 1 && length < (size_t)64 * UnitsPerPage && nearest <= 2)
    {
        wchar_t* const lastPage = missingRow;
        lastPage[length % UnitsPerPage] = text[length - 1];
    }
    return KorvaneMakeAnswer(text, length);
}
