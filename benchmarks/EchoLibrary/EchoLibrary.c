/*
 * The benchmarks' library: GetMyText answers with a copy of its input. Its work (one length scan,
 * one block from the host, one copy) is the least any library must do to hand a text back, so the
 * call's cost around it is what the benchmarks see.
 */
#include <korvane_plugin.h>

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    return KorvaneMakeAnswer(text, wcslen(text));
}
