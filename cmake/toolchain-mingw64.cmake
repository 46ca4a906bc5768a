# 64-bit Windows with mingw-w64, with GCC or Clang (KORVANE_COMPILER = gcc or clang): a cross build on
# Linux with Debian's compilers, tests run under Wine; or, on Windows itself (an MSYS2 MINGW64 or
# UCRT64 shell), the native compilers.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORVANE_COMPILER gcc CACHE STRING "The compiler that builds Korvane: gcc or clang")
set_property(CACHE KORVANE_COMPILER PROPERTY STRINGS gcc clang)
set(triple x86_64-w64-mingw32)

if(CMAKE_HOST_WIN32)
    if(KORVANE_COMPILER STREQUAL "clang")
        set(CMAKE_C_COMPILER clang)
        set(CMAKE_CXX_COMPILER clang++)
    else()
        set(CMAKE_C_COMPILER gcc)
        set(CMAKE_CXX_COMPILER g++)
    endif()
    set(CMAKE_RC_COMPILER windres)
    return()
endif()

# Debian names its mingw-w64 GCC by thread model; the posix one is what Korvane needs, but a plain
# name (another distribution, a hand-built toolchain) is taken too.
find_program(KORVANE_MINGW_GCC NAMES ${triple}-gcc-posix ${triple}-gcc REQUIRED)
find_program(KORVANE_MINGW_GXX NAMES ${triple}-g++-posix ${triple}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${triple}-windres windres REQUIRED)

if(KORVANE_COMPILER STREQUAL "clang")
    find_program(KORVANE_CLANG NAMES clang REQUIRED)
    find_program(KORVANE_CLANGXX NAMES clang++ REQUIRED)
    set(CMAKE_C_COMPILER ${KORVANE_CLANG})
    set(CMAKE_CXX_COMPILER ${KORVANE_CLANGXX})
    set(CMAKE_ASM_COMPILER ${KORVANE_CLANG})
    set(CMAKE_C_COMPILER_TARGET ${triple})
    set(CMAKE_CXX_COMPILER_TARGET ${triple})
    set(CMAKE_ASM_COMPILER_TARGET ${triple})
    # Clang brings no C++ library for this target: it uses the one of the mingw-w64 GCC beside it,
    # found through that GCC, and links with lld. libstdc++ linked statically needs winpthreads.
    execute_process(COMMAND ${KORVANE_MINGW_GXX} -print-libgcc-file-name
        OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(KORVANE_GCC_LIBRARY_DIR ${libgcc} DIRECTORY)
    set(cxx_headers ${KORVANE_GCC_LIBRARY_DIR}/include/c++)
    string(APPEND CMAKE_CXX_FLAGS_INIT " -isystem ${cxx_headers} -isystem ${cxx_headers}/${triple}")
    # GCC's posix driver adds winpthreads by itself; Clang's does not. Libraries that take nothing from it
    # import nothing of it.
    foreach(kind EXE SHARED MODULE)
        string(APPEND CMAKE_${kind}_LINKER_FLAGS_INIT " -fuse-ld=lld -L${KORVANE_GCC_LIBRARY_DIR} -lpthread")
    endforeach()
else()
    set(CMAKE_C_COMPILER ${KORVANE_MINGW_GCC})
    set(CMAKE_CXX_COMPILER ${KORVANE_MINGW_GXX})
    execute_process(COMMAND ${KORVANE_MINGW_GXX} -print-libgcc-file-name
        OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
    get_filename_component(KORVANE_GCC_LIBRARY_DIR ${libgcc} DIRECTORY)
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest runs every Windows program through Wine, in the build folder's own prefix.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
