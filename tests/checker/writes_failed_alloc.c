/*
 * Takes its answer's block from the host's KorvaneAlloc and writes to it without asking whether it got
 * one: when the host has no memory to give, it writes through NULL.
 */
#include <korvane_plugin.h>

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    const size_t length = wcslen(text);
    const uint32_t size = (uint32_t)(KORVANE_ANSWER_HEADER_SIZE + (length + 1) * sizeof(wchar_t));
    unsigned char* const block = (unsigned char*)KorvaneHostAlloc()(size);
    memcpy(block, &size, sizeof size);
    wchar_t* const answer = (wchar_t*)(block + KORVANE_ANSWER_HEADER_SIZE);
    memcpy(answer, text, (length + 1) * sizeof(wchar_t));
    return answer;
}
