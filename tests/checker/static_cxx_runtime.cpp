// static_cxx_runtime.dll: a library that carries its own copy of the C++ run time (libstdc++ and
// winpthreads linked statically), as the contract says a library must not. Each load sets that run
// time up again and each unload leaves part of it behind: the checker's leak series shows it.
#include <korvane_plugin.h>

#include <sstream>
#include <string>

KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    std::wostringstream copy;
    copy << text;
    const std::wstring answer = copy.str();
    return KorvaneMakeAnswer(answer.c_str(), answer.size());
}
