/*
 * korvane_call_guarded: the one place where the program catches structured exceptions.
 *
 *   int korvane_call_guarded(void (*function)(void *), void *argument, void *fault);
 *
 * Calls function(argument), which hands back whatever it has to say through `argument`; returns 0. GCC has no __try, so this frame
 * declares its own handler (korvane_guard_handler). Windows asks it only about exceptions that no
 * frame inside the callee handled; for those the handler copies the record into *fault (an
 * EXCEPTION_RECORD first, see FaultGuard.cpp) and unwinds
 * to korvane_guard_landing, which returns 1 in RAX. C++ exceptions pass through to the caller.
 *
 * Frame after the prologue (RSP is the establisher frame that the handler is given):
 *   RSP+0  .. RSP+31  shadow space for the callee
 *   RSP+64 .. RSP+71  our own home slot for R8, `fault` (runtime/guard/GuardFrame.h)
 */
#include "runtime/guard/GuardFrame.h"

    .text
    .p2align 4
    .globl korvane_call_guarded
    .globl korvane_guard_landing
    .def korvane_call_guarded; .scl 2; .type 32; .endef
    .seh_proc korvane_call_guarded
korvane_call_guarded:
    subq $KORVANE_GUARD_FRAME_SIZE, %rsp
    .seh_stackalloc KORVANE_GUARD_FRAME_SIZE
    .seh_endprologue
    .seh_handler korvane_guard_handler, @except
    movq %r8, KORVANE_GUARD_FAULT_SLOT(%rsp)
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    xorl %eax, %eax
korvane_guard_return:
    addq $KORVANE_GUARD_FRAME_SIZE, %rsp
    ret
korvane_guard_landing:
    /* Reached only through RtlUnwindEx, with RSP restored to the establisher frame and RAX = 1. */
    jmp korvane_guard_return
    .seh_endproc
