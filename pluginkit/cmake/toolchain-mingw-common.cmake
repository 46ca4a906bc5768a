# What the two toolchain files of the kit share: a 64-bit Windows target, the mingw-w64 GCC (whose
# libgcc both compilers link), the mingw-w64 sysroot for find_*(), and a way for ctest to run Windows
# programs (KorvaneCheck.exe through korvane_add_plugin_check) when the build runs elsewhere.
# Included by toolchain-mingw-gcc.cmake and toolchain-mingw-clang.cmake; not meant to be used alone.

set(korvane_triple x86_64-w64-mingw32)

if(CMAKE_HOST_SYSTEM_NAME STREQUAL "Windows")
    # MSYS2's MINGW64 or UCRT64 shell: the compilers are native and know their own folders, and
    # ctest runs KorvaneCheck.exe directly.
    set(KORVANE_PLUGIN_NATIVE TRUE)
    find_program(KORVANE_PLUGIN_MINGW_GCC NAMES gcc ${korvane_triple}-gcc)
    return()
endif()
set(KORVANE_PLUGIN_NATIVE FALSE)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

# Debian names its mingw-w64 GCC by thread model as well; the plain name is the system's default.
find_program(KORVANE_PLUGIN_MINGW_GCC NAMES ${korvane_triple}-gcc ${korvane_triple}-gcc-posix
    ${korvane_triple}-gcc-win32
    DOC "The mingw-w64 GCC for 64-bit Windows (Debian: gcc-mingw-w64-x86-64)")
if(NOT KORVANE_PLUGIN_MINGW_GCC)
    message(FATAL_ERROR "No ${korvane_triple}-gcc on PATH: a library for Korvane is built against mingw-w64's "
                        "headers and libgcc (Debian: apt-get install gcc-mingw-w64-x86-64)")
endif()
find_program(CMAKE_RC_COMPILER NAMES ${korvane_triple}-windres windres)

get_filename_component(korvane_mingw_bin "${KORVANE_PLUGIN_MINGW_GCC}" DIRECTORY)
get_filename_component(korvane_mingw_prefix "${korvane_mingw_bin}" DIRECTORY)
set(CMAKE_FIND_ROOT_PATH "${korvane_mingw_prefix}/${korvane_triple}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# BOTH, not ONLY: find_package(KorvanePlugin) must still find the kit given by CMAKE_PREFIX_PATH.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# ctest runs a cross-built Windows program through this; a value given on the command line wins.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    find_program(KORVANE_PLUGIN_WINE NAMES wine wine64 DOC "Wine, to run KorvaneCheck.exe under ctest")
    if(KORVANE_PLUGIN_WINE)
        set(CMAKE_CROSSCOMPILING_EMULATOR "${KORVANE_PLUGIN_WINE}")
    endif()
endif()
