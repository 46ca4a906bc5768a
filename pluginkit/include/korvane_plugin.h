/*
 * korvane_plugin.h - what a library for Korvane must do, and a helper to do it.
 *
 * Korvane loads "mySampleLibrary.dll" for the length of one call and calls its export
 *
 *     wchar_t *GetMyText(const wchar_t *text);
 *
 * Argument: the input as NUL-terminated UTF-16 (an empty input is a lone NUL, never NULL). It is the
 *           program's storage: read it, do not write it, and do not keep it after returning.
 * Result:   NULL (shown as an empty text), or a NUL-terminated UTF-16 answer in a block of the
 *           program's own memory manager, laid out like this:
 *
 *               block                      returned pointer
 *               v                          v
 *               +--------------------------+------------------------------+-----+
 *               | uint32 size of the whole | UTF-16 code units            | NUL |
 *               | block, header included   |                              |     |
 *               +--------------------------+------------------------------+-----+
 *                         4 bytes
 *
 *           The pointer returned is 4 bytes past the block's start. From the moment GetMyText
 *           returns, the block belongs to the program, which copies the text up to its first NUL
 *           (never past the block's end) and releases the block before it unloads the library.
 * Calling convention: the platform's standard one (on x64 there is only one).
 *
 * The program exports its memory manager as two functions, found with
 * GetProcAddress(GetModuleHandleW(NULL), ...):
 *
 *     void *KorvaneAlloc(uint32_t size);  a block of `size` bytes, or NULL when none can be had
 *     int   KorvaneFree(void *block);     0 when released, non-zero when not a live block
 *
 * An answer that is not 4 bytes past the start of such a block is refused ("Invalid pointer
 * operation"), and a fault or exception that leaves GetMyText is reported to the user; either way
 * the library is still unloaded. Exceptions that the library raises and handles itself are its own
 * business.
 *
 * The library is loaded and unloaded at every call: keep no state and start no threads. A C++ library
 * that uses the standard library links its C++ run time statically and includes korvane_plugin_cxx.h,
 * which gives back at the unload what that run time keeps.
 */
#ifndef KORVANE_PLUGIN_H
#define KORVANE_PLUGIN_H

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <wchar.h>

#include <windows.h>

#ifdef __cplusplus
#define KORVANE_PLUGIN_EXPORT extern "C" __declspec(dllexport)
#define KORVANE_INLINE inline
#else
#define KORVANE_PLUGIN_EXPORT __declspec(dllexport)
#define KORVANE_INLINE static inline
#endif

/* The version of the contract this header describes. */
#define KORVANE_CONTRACT_VERSION 1

/* The size header in front of the answer's code units. */
#define KORVANE_ANSWER_HEADER_SIZE 4u

typedef void* (*KorvaneAllocFunction)(uint32_t size);
typedef int (*KorvaneFreeFunction)(void* block);
typedef wchar_t* (*KorvaneGetMyTextFunction)(const wchar_t* text);

/* The host's KorvaneAlloc, or NULL when the process that loaded us does not offer one. */
KORVANE_INLINE KorvaneAllocFunction KorvaneHostAlloc(void)
{
    return (KorvaneAllocFunction)(void*)GetProcAddress(GetModuleHandleW(NULL), "KorvaneAlloc");
}

/* The host's KorvaneFree, for a block the library took and does not return; NULL as above. */
KORVANE_INLINE KorvaneFreeFunction KorvaneHostFree(void)
{
    return (KorvaneFreeFunction)(void*)GetProcAddress(GetModuleHandleW(NULL), "KorvaneFree");
}

/*
 * An answer of `length` code units for the caller to fill in: the block comes from the host's memory
 * manager, its size header and the closing NUL are already written. NULL when the host has no memory
 * manager of its own or the block cannot be had.
 */
KORVANE_INLINE wchar_t* KorvaneAllocAnswer(size_t length)
{
    KorvaneAllocFunction alloc = KorvaneHostAlloc();
    if (alloc == NULL || length > (UINT32_MAX - KORVANE_ANSWER_HEADER_SIZE) / sizeof(wchar_t) - 1)
        return NULL;
    const uint32_t size = (uint32_t)(KORVANE_ANSWER_HEADER_SIZE + (length + 1) * sizeof(wchar_t));
    unsigned char* block = (unsigned char*)alloc(size);
    if (block == NULL)
        return NULL;
    memcpy(block, &size, sizeof size);
    wchar_t* answer = (wchar_t*)(block + KORVANE_ANSWER_HEADER_SIZE);
    answer[length] = L'\0';
    return answer;
}

/* An answer holding a copy of text[0..length), or NULL as for KorvaneAllocAnswer. */
KORVANE_INLINE wchar_t* KorvaneMakeAnswer(const wchar_t* text, size_t length)
{
    wchar_t* answer = KorvaneAllocAnswer(length);
    if (answer != NULL && length != 0)
        memcpy(answer, text, length * sizeof(wchar_t));
    return answer;
}

#endif /* KORVANE_PLUGIN_H */
