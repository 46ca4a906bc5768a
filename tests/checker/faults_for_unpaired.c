/*
 * Counts the characters of its input the long way round, and faults deep inside for an input that
 * holds a low surrogate with no high one before it: the count of such a unit is written through a
 * table that has no row for it. Built with debugging information, so that the fault can be named by
 * function and line.
 */
#include <korvane_plugin.h>

enum UnitKind
{
    Single,
    PairStart,
    PairEnd,
    LoneEnd,
};

static int* volatile countsByKind[4];

static enum UnitKind KindOf(const wchar_t* unit, int afterPairStart)
{
    if (*unit >= 0xD800 && *unit <= 0xDBFF)
        return PairStart;
    if (*unit >= 0xDC00 && *unit <= 0xDFFF)
        return afterPairStart ? PairEnd : LoneEnd;
    return Single;
}

static void CountOne(enum UnitKind kind)
{
    static int counts[3];
    countsByKind[Single] = &counts[0];
    countsByKind[PairStart] = &counts[1];
    countsByKind[PairEnd] = &counts[2];
    *countsByKind[kind] += 1; /* no row for a lone end: a write through NULL */
}

static void CountAll(const wchar_t* text)
{
    enum UnitKind previous = Single;
    for (; *text != 0; ++text)
    {
        previous = KindOf(text, previous == PairStart);
        CountOne(previous);
    }
}

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    CountAll(text);
    return KorvaneMakeAnswer(text, wcslen(text));
}
