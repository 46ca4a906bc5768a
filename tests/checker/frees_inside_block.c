/*
 * Takes a block for a scratch buffer and hands KorvaneFree the address of its text, 4 bytes in,
 * instead of the block's start; then releases the block as it should and answers a copy of its input.
 */
#include <korvane_plugin.h>

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    KorvaneAllocFunction take = KorvaneHostAlloc();
    KorvaneFreeFunction release = KorvaneHostFree();
    if (take != NULL && release != NULL)
    {
        char* scratch = (char*)take(64);
        if (scratch != NULL)
        {
            release(scratch + KORVANE_ANSWER_HEADER_SIZE);
            release(scratch);
        }
    }
    return KorvaneMakeAnswer(text, wcslen(text));
}
