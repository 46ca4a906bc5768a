/* The symbol reader's C++ library: a member function defined outside its class, in a namespace, whose
   DWARF names it only through the definition's reference to its declaration, among the scopes around
   that; and a function inlined into its caller even unoptimised, whose copy there names it through its
   abstract origin. Built like places.c, unoptimised, with the C driver: it needs no C++ run time. */

namespace places
{

struct Box
{
    void* Where() const;
};

static __attribute__((noinline)) void* CallerAddress()
{
    return __builtin_return_address(0);
}

void* Box::Where() const
{
    void* here = CallerAddress(); /* line: member-call */
    return here;
}

static inline __attribute__((always_inline)) void* InlinedWhere()
{
    return CallerAddress(); /* line: inlined-call */
}

} // namespace places

extern "C" __declspec(dllexport) void* PlaceInMember()
{
    const places::Box box;
    return box.Where();
}

extern "C" __declspec(dllexport) void* PlaceThroughInlined()
{
    void* here = places::InlinedWhere();
    return here;
}
