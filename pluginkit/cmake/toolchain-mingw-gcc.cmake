# A library for Korvane built with the mingw-w64 GCC:
#
#   cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=<package>/lib/cmake/KorvanePlugin/toolchain-mingw-gcc.cmake \
#         -DCMAKE_PREFIX_PATH=<package>
#
# On Linux that is x86_64-w64-mingw32-gcc and g++ (Debian: g++-mingw-w64-x86-64), with Wine (when
# installed) to run KorvaneCheck.exe under ctest; in an MSYS2 MINGW64 or UCRT64 shell, its own gcc.

include("${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake")

if(KORVANE_PLUGIN_NATIVE)
    set(CMAKE_C_COMPILER gcc)
    set(CMAKE_CXX_COMPILER g++)
    return()
endif()

set(CMAKE_C_COMPILER "${KORVANE_PLUGIN_MINGW_GCC}")
# The C++ driver beside the C one, with the same thread model.
string(REGEX REPLACE "gcc([^/]*)$" "g++\\1" korvane_mingw_gxx "${KORVANE_PLUGIN_MINGW_GCC}")
set(CMAKE_CXX_COMPILER "${korvane_mingw_gxx}")
