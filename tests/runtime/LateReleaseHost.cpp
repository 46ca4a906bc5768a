// A host that loads the library named on its command line and ends without unloading it: the library
// then gets DLL_PROCESS_DETACH only after the host's static objects are gone.
#include <windows.h>

int wmain(int argc, wchar_t* argv[])
{
    if (argc != 2 || LoadLibraryW(argv[1]) == nullptr)
        return 2;
    return 0;
}
