// What the samples must not be: a library that carries its own static C++ run time (libstdc++ with
// its exceptions, and winpthreads under it). Its answer is right, but every load sets that run time
// up again and every unload leaves part of it behind; LoadCycles must see that and fail.

#include <korvane_plugin.h>

#include <stdexcept>
#include <string>

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    std::wstring answer(text);
    try
    {
        // Thrown and caught inside the library, as a library may do: it pulls in the run time's
        // exception handling.
        throw std::runtime_error("handled inside the library");
    }
    catch (const std::exception&)
    {
        answer += L'!';
    }
    return KorvaneMakeAnswer(answer.c_str(), answer.size());
}
