/*
 * Lays its answer out as the contract asks, size header and all, but in a block of its own C run
 * time's malloc rather than the host's KorvaneAlloc.
 */
#include <korvane_plugin.h>

#include <stdlib.h>

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    const size_t length = wcslen(text);
    const uint32_t size = (uint32_t)(KORVANE_ANSWER_HEADER_SIZE + (length + 1) * sizeof(wchar_t));
    unsigned char* const block = (unsigned char*)malloc(size);
    if (block == NULL)
        return NULL;
    memcpy(block, &size, sizeof size);
    wchar_t* const answer = (wchar_t*)(block + KORVANE_ANSWER_HEADER_SIZE);
    memcpy(answer, text, (length + 1) * sizeof(wchar_t));
    return answer;
}
