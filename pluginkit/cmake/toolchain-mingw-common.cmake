# What the two toolchain files share: a 64-bit Windows target, the mingw-w64 GCC (whose libgcc and C++
# library both compilers link), the mingw-w64 sysroot for find_*(), and a way for ctest to run Windows
# programs (KorvaneCheck.exe through korvane_add_plugin_check) when the build runs elsewhere.
# Included by toolchain-mingw-gcc.cmake and toolchain-mingw-clang.cmake; not meant to be used alone.
# Korvane's own build uses the same two files (its presets name them), so there is one recipe per
# compiler.
#
# Sets KORVANE_MINGW_GCC and KORVANE_MINGW_GXX (the GCC drivers), KORVANE_GCC_LIBRARY_DIR (the folder of
# their libgcc and C++ library) and KORVANE_NATIVE (TRUE in an MSYS2 shell on Windows).

set(korvane_triple x86_64-w64-mingw32)

# Debian builds its mingw-w64 GCC twice, by the thread model of its C++ library: "posix" (threads from
# winpthreads, std::thread and std::mutex work) and "win32" (Windows' own primitives; no std::thread in
# GCC 12). A library that links the C++ run time statically and is unloaded after every call wants
# win32: winpthreads, linked in with posix, keeps handles and memory for the calling thread (mutexes made
# by the C++ library's locale and stream set-up) that nothing gives back at the unload, 2 handles and
# about 800 bytes per load. Empty: win32 where it is installed, posix otherwise.
set(KORVANE_THREAD_MODEL "" CACHE STRING "posix or win32: the thread model of the mingw-w64 GCC to use (empty: win32 where installed)")
set_property(CACHE KORVANE_THREAD_MODEL PROPERTY STRINGS "" posix win32)
# CMake's checks of the compiler read this file again in projects of their own: the same choice there.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORVANE_THREAD_MODEL KORVANE_MINGW_GCC)

if(CMAKE_HOST_SYSTEM_NAME STREQUAL "Windows")
    # MSYS2's MINGW64 or UCRT64 shell: the compilers are native and know their own folders, and ctest
    # runs Windows programs directly. MSYS2 builds its GCC with the posix thread model only.
    set(KORVANE_NATIVE TRUE)
    find_program(KORVANE_MINGW_GCC NAMES gcc ${korvane_triple}-gcc)
    find_program(KORVANE_MINGW_GXX NAMES g++ ${korvane_triple}-g++)
    find_program(CMAKE_RC_COMPILER NAMES windres)
else()
    set(KORVANE_NATIVE FALSE)
    set(CMAKE_SYSTEM_NAME Windows)
    # What Windows itself calls the processor (CMAKE_HOST_SYSTEM_PROCESSOR in a native build).
    set(CMAKE_SYSTEM_PROCESSOR AMD64)

    if(KORVANE_THREAD_MODEL)
        set(korvane_models ${KORVANE_THREAD_MODEL})
    else()
        set(korvane_models win32 posix)
    endif()
    set(korvane_names)
    foreach(model IN LISTS korvane_models)
        list(APPEND korvane_names ${korvane_triple}-gcc-${model})
    endforeach()
    # A plain name (another distribution, a hand-built toolchain) when no Debian name is there.
    find_program(KORVANE_MINGW_GCC NAMES ${korvane_names} ${korvane_triple}-gcc
        DOC "The mingw-w64 GCC for 64-bit Windows (Debian: gcc-mingw-w64-x86-64-win32 or -posix)")
    if(NOT KORVANE_MINGW_GCC)
        message(FATAL_ERROR "No ${korvane_triple}-gcc on PATH: a library for Korvane is built against mingw-w64's "
                            "headers and libgcc (Debian: apt-get install g++-mingw-w64-x86-64-win32)")
    endif()
    # The C++ driver beside the C one, with the same thread model.
    string(REGEX REPLACE "gcc([^/]*)$" "g++\\1" korvane_gxx "${KORVANE_MINGW_GCC}")
    set(KORVANE_MINGW_GXX "${korvane_gxx}" CACHE FILEPATH "The mingw-w64 G++ beside KORVANE_MINGW_GCC")
    find_program(CMAKE_RC_COMPILER NAMES ${korvane_triple}-windres windres)

    get_filename_component(korvane_mingw_bin "${KORVANE_MINGW_GCC}" DIRECTORY)
    get_filename_component(korvane_mingw_prefix "${korvane_mingw_bin}" DIRECTORY)
    set(CMAKE_FIND_ROOT_PATH "${korvane_mingw_prefix}/${korvane_triple}")
    set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
    set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
    set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
    # BOTH, not ONLY: find_package(KorvanePlugin) must still find the kit given by CMAKE_PREFIX_PATH. A
    # project that must find only the target's packages sets ONLY before its find_package.
    set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

    # ctest runs a cross-built Windows program through this; a value given on the command line wins.
    if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
        find_program(KORVANE_WINE NAMES wine wine64 DOC "Wine, to run KorvaneCheck.exe under ctest")
        # With Linux's address randomisation off (setarch -R) where there is setarch: a Wine without its
        # preloader (Debian's) otherwise fails about one start in 800, when Linux happens to put the
        # loader's heap where Wine maps its shared user data.
        find_program(KORVANE_SETARCH NAMES setarch DOC "setarch, to start Wine without address randomisation")
        if(KORVANE_WINE AND KORVANE_SETARCH)
            set(CMAKE_CROSSCOMPILING_EMULATOR "${KORVANE_SETARCH};-R;${KORVANE_WINE}")
        elseif(KORVANE_WINE)
            set(CMAKE_CROSSCOMPILING_EMULATOR "${KORVANE_WINE}")
        endif()
    endif()
endif()

execute_process(COMMAND "${KORVANE_MINGW_GCC}" -print-libgcc-file-name
    OUTPUT_VARIABLE korvane_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE korvane_status)
if(NOT korvane_status EQUAL 0 OR NOT EXISTS "${korvane_libgcc}")
    message(FATAL_ERROR "${KORVANE_MINGW_GCC} -print-libgcc-file-name names no libgcc (${korvane_libgcc})")
endif()
get_filename_component(KORVANE_GCC_LIBRARY_DIR "${korvane_libgcc}" DIRECTORY)
# The thread model actually found, for the Clang file and for messages.
execute_process(COMMAND "${KORVANE_MINGW_GCC}" -v ERROR_VARIABLE korvane_version OUTPUT_QUIET)
string(REGEX MATCH "Thread model: ([a-z0-9]+)" korvane_match "${korvane_version}")
set(KORVANE_GCC_THREAD_MODEL "${CMAKE_MATCH_1}")
