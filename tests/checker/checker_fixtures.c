/*
 * Fixture libraries for KorvaneCheck, each breaking the contract in one way that the shared
 * fixtures (tests/fixtures) do not show; FIXTURE_<name> chooses the way. Apart from that one fault
 * each answers with a copy of its input.
 */
#include <korvane_plugin.h>

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    const size_t length = wcslen(text);
#if defined(FIXTURE_pins_itself)
    /* Keeps itself loaded for the rest of the process: no FreeLibrary can unload it any more. */
    HMODULE self = NULL;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       (LPCWSTR)(void*)&GetMyText, &self);
    return KorvaneMakeAnswer(text, length);
#elif defined(FIXTURE_wrong_size_header)
    /* The usual slip: the size counts the text and its NUL but not the header itself. */
    wchar_t* answer = KorvaneMakeAnswer(text, length);
    if (answer != NULL)
    {
        const uint32_t size = (uint32_t)((length + 1) * sizeof(wchar_t));
        memcpy((unsigned char*)answer - KORVANE_ANSWER_HEADER_SIZE, &size, sizeof size);
    }
    return answer;
#elif defined(FIXTURE_writes_input)
    /* Uses the program's input as scratch space. */
    wchar_t* answer = KorvaneMakeAnswer(text, length);
    if (length != 0)
        ((wchar_t*)text)[0] = L'!';
    return answer;
#elif defined(FIXTURE_reads_past_end)
    /* Looks one code unit beyond the input's closing NUL. */
    const volatile wchar_t* units = text;
    const wchar_t beyond = units[length + 1];
    (void)beyond;
    return KorvaneMakeAnswer(text, length);
#elif defined(FIXTURE_leaks_block)
    /* Takes a second block from the host and forgets it: nobody will ever release it. */
    KorvaneHostAlloc()(16);
    return KorvaneMakeAnswer(text, length);
#elif defined(FIXTURE_block_start)
    /* Hands back the block itself: the answer starts where its size header should be. */
    wchar_t* answer = KorvaneMakeAnswer(text, length);
    return answer == NULL ? NULL : (wchar_t*)((unsigned char*)answer - KORVANE_ANSWER_HEADER_SIZE);
#elif defined(FIXTURE_tiny_block)
    /* A block with room for its size header only: not even a NUL fits behind it. */
    const uint32_t size = KORVANE_ANSWER_HEADER_SIZE;
    unsigned char* block = (unsigned char*)KorvaneHostAlloc()(size);
    (void)length;
    if (block == NULL)
        return NULL;
    memcpy(block, &size, sizeof size);
    return (wchar_t*)(block + KORVANE_ANSWER_HEADER_SIZE);
#else
#error "FIXTURE_<name> names no fixture"
#endif
}
