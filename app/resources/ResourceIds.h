// Names of the resources in Korvane.rc, shared by the resource script and the program's code.
#pragma once

// The application icon group (sizes 16 to 256 px), for RegisterClassExW's hIcon and hIconSm.
#define KORVANE_MAIN_ICON L"MAINICON"
