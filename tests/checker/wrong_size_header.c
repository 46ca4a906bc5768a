/*
 * The usual slip: the answer's size header counts the text and its NUL but not the header itself.
 */
#include <korvane_plugin.h>

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    const size_t length = wcslen(text);
    wchar_t* answer = KorvaneMakeAnswer(text, length);
    if (answer != NULL)
    {
        const uint32_t size = (uint32_t)((length + 1) * sizeof(wchar_t));
        memcpy((unsigned char*)answer - KORVANE_ANSWER_HEADER_SIZE, &size, sizeof size);
    }
    return answer;
}
