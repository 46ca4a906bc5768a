/* The library whose places the symbol reader's test looks up, built several ways (GCC and Clang, DWARF 4
   and 5, COFF symbols only, stripped, a PDB for the Microsoft ABI). Each exported Place... function
   answers an address inside a function of its own file, the return address of a call on a marked line,
   as a fault's stack would show it; the test finds the marked lines by reading this file. Built
   without optimisation, so that each call stays a call and its return lands on the call's line. */

__declspec(dllexport) const int PlacesData = 7; /* an exported address in no function */

static __attribute__((noinline)) void* CallerAddress(void)
{
    return __builtin_return_address(0);
}

/* Only the debug information and the symbol table know this one: it is not exported. */
static __attribute__((noinline)) void* PlaceInStatic(void)
{
    void* here = CallerAddress(); /* line: static-call */
    return here;
}

__declspec(dllexport) void* PlaceInExported(void)
{
    void* here = CallerAddress(); /* line: exported-call */
    return here;
}

__declspec(dllexport) void* PlaceThroughStatic(void)
{
    return PlaceInStatic();
}

/* The entry point of the build without a C run time (the Microsoft ABI one); the others' run time has
   its own. */
int __stdcall PlacesEntry(void* module, unsigned long reason, void* reserved)
{
    (void)module;
    (void)reason;
    (void)reserved;
    return 1;
}
