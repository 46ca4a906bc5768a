/*
 * The sample library: GetMyText answers with its input reversed, code point by code point.
 * A surrogate pair is one code point and keeps its two units in order ("a😀b" -> "b😀a"); a lone
 * surrogate is kept as it is. "Edit1" becomes "1tidE".
 */
#include <korvane_plugin.h>

static int IsHighSurrogate(wchar_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

static int IsLowSurrogate(wchar_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    const size_t length = wcslen(text);
    wchar_t* answer = KorvaneAllocAnswer(length);
    if (answer == NULL)
        return NULL;
    size_t from = 0;
    size_t to = length;
    while (from < length)
    {
        if (IsHighSurrogate(text[from]) && from + 1 < length && IsLowSurrogate(text[from + 1]))
        {
            to -= 2;
            answer[to] = text[from];
            answer[to + 1] = text[from + 1];
            from += 2;
        }
        else
            answer[--to] = text[from++];
    }
    return answer;
}
