/*
 * The guard's frame, read by both sides of it: korvane_call_guarded (GuardedCall.S, preprocessed)
 * lays it out, and its handler (FaultGuard.cpp) finds the `fault` argument in it. Macros, not
 * constants, because the assembler reads this file too.
 */
#ifndef KORVANE_RUNTIME_GUARD_FRAME_H
#define KORVANE_RUNTIME_GUARD_FRAME_H

/* What the prologue takes off RSP: 32 bytes of shadow space for the callee, 8 to keep RSP aligned. */
#define KORVANE_GUARD_FRAME_SIZE 40
/* Our own home slot for R8 (`fault`) above the return address, relative to the establisher frame (RSP
 * after the prologue). */
#define KORVANE_GUARD_FAULT_SLOT 64

#endif
