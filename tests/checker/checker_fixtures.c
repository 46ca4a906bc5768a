/*
 * Fixture libraries for KorvaneCheck, each breaking the contract in one way that the shared
 * fixtures (tests/fixtures) do not show; FIXTURE_<name> chooses the way. Apart from that one fault
 * each answers with a copy of its input.
 */
#include <korvane_plugin.h>

#if defined(FIXTURE_needs_helper)
/* checker_helper.dll, which the test puts only in the current directory. */
__declspec(dllimport) int CheckerHelperValue(void);
#endif

#if defined(FIXTURE_leaves_thread)
/* Wakes up now and then for ever; once the library is unloaded, its next wake-up runs code that is gone. */
static DWORD WINAPI Ticker(void* parameter)
{
    (void)parameter;
    for (;;)
        Sleep(20);
    return 0; /* never reached */
}
#endif

#if defined(FIXTURE_leaves_handler)
static LONG CALLBACK DeclineEverything(EXCEPTION_POINTERS* pointers)
{
    (void)pointers;
    return EXCEPTION_CONTINUE_SEARCH;
}
#endif

#if defined(FIXTURE_fp_change_detach)
#include "tests/fixtures/unmask_floating_point.h"
#endif

#if defined(FIXTURE_leaks_memory) || defined(FIXTURE_leaks_handle) || defined(FIXTURE_fp_change_detach)
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    (void)instance;
    (void)reserved;
#if defined(FIXTURE_leaks_memory)
    /* 64 KiB from the process heap at every load, used and never given back. */
    if (reason == DLL_PROCESS_ATTACH)
    {
        const size_t size = (size_t)64 * 1024;
        void* const memory = HeapAlloc(GetProcessHeap(), 0, size);
        if (memory != NULL)
            memset(memory, 0x5A, size);
    }
#elif defined(FIXTURE_leaks_handle)
    /* An event at every load that nobody closes. */
    if (reason == DLL_PROCESS_ATTACH)
        CreateEventW(NULL, TRUE, FALSE, NULL);
#elif defined(FIXTURE_fp_change_detach)
    if (reason == DLL_PROCESS_DETACH)
        UnmaskFloatingPointExceptions();
#endif
    return TRUE;
}
#endif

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
#elif defined(FIXTURE_writes_and_restores)
    /* Borrows the input's last unit for a moment and puts it back: still a write to the program's text. */
    volatile wchar_t* const units = (volatile wchar_t*)text;
    const wchar_t last = units[length];
    units[length] = L'?';
    units[length] = last;
    return KorvaneMakeAnswer(text, length);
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
#elif defined(FIXTURE_hangs)
    /* Loops for ever on one input ("Edit1"); the others it answers. */
    if (wcscmp(text, L"Edit1") == 0)
        for (volatile unsigned spin = 0;; spin = spin + 1)
            ;
    return KorvaneMakeAnswer(text, length);
#elif defined(FIXTURE_exits_zero)
    /* Ends the process as if all had gone well. */
    (void)length;
    ExitProcess(0);
#elif defined(FIXTURE_exits_code)
    /* Ends the process outright with a code of its own. */
    (void)length;
    TerminateProcess(GetCurrentProcess(), 7);
    return NULL;
#elif defined(FIXTURE_fails_fast)
    /* __fastfail(FAST_FAIL_FATAL_APP_EXIT): the process ends at once, no handler runs. */
    (void)length;
    __asm__ volatile("int $0x29" : : "c"(7));
    return NULL;
#elif defined(FIXTURE_aborts)
    /* The C run time's abort(). */
    (void)length;
    abort();
#elif defined(FIXTURE_needs_helper)
    /* Works only where checker_helper.dll is found. */
    return CheckerHelperValue() == 42 ? KorvaneMakeAnswer(text, length) : NULL;
#elif defined(FIXTURE_leaks_memory) || defined(FIXTURE_leaks_handle) || defined(FIXTURE_fp_change_detach)
    return KorvaneMakeAnswer(text, length);
#elif defined(FIXTURE_leaves_thread)
    /* Starts a thread that outlives the call and the library. */
    const HANDLE thread = CreateThread(NULL, 0, Ticker, NULL, 0, NULL);
    if (thread != NULL)
        CloseHandle(thread);
    return KorvaneMakeAnswer(text, length);
#elif defined(FIXTURE_leaves_handler)
    /* Registers a vectored exception handler and never removes it. */
    AddVectoredExceptionHandler(1, DeclineEverything);
    return KorvaneMakeAnswer(text, length);
#elif defined(FIXTURE_imports_vcruntime)
    /* Takes memset from the Microsoft C++ run time (vcruntime140.dll) instead of msvcrt.dll. */
    wchar_t* answer = KorvaneAllocAnswer(length);
    if (answer != NULL)
    {
        memset(answer, 0, length * sizeof(wchar_t));
        memcpy(answer, text, length * sizeof(wchar_t));
    }
    return answer;
#else
#error "FIXTURE_<name> names no fixture"
#endif
}
