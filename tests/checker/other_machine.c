/* A GetMyText library built for a processor other than x64 (x86 and ARM64 builds of this file):
   Korvane, a 64-bit x64 program, cannot load it at all. It needs no run time: its entry point is its
   own, and it imports nothing. */
#include <stddef.h>

__declspec(dllexport) const unsigned short* GetMyText(const unsigned short* text)
{
    (void)text;
    return NULL;
}

int __stdcall OtherMachineEntry(void* module, unsigned long reason, void* reserved)
{
    (void)module;
    (void)reason;
    (void)reserved;
    return 1;
}
