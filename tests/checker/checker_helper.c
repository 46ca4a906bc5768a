/* checker_helper.dll: what the fixture needs_helper imports. The test puts it only in the current
 * directory, where Korvane's search never looks. */
#include <windows.h>

__declspec(dllexport) int CheckerHelperValue(void)
{
    return 42;
}
