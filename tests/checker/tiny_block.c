/*
 * Answers with a block that has room for its size header only: not even a NUL fits behind it.
 */
#include <korvane_plugin.h>

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    (void)text;
    const uint32_t size = KORVANE_ANSWER_HEADER_SIZE;
    unsigned char* block = (unsigned char*)KorvaneHostAlloc()(size);
    if (block == NULL)
        return NULL;
    memcpy(block, &size, sizeof size);
    return (wchar_t*)(block + KORVANE_ANSWER_HEADER_SIZE);
}
