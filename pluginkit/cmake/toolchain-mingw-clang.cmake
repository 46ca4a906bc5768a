# A library for Korvane built with Clang for the mingw-w64 target:
#
#   cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=<package>/lib/cmake/KorvanePlugin/toolchain-mingw-clang.cmake \
#         -DCMAKE_PREFIX_PATH=<package>
#
# Clang on Linux compiles for x86_64-w64-mingw32 with mingw-w64's headers, but its default linker is GNU
# ld, which does not know Clang's way of naming the target's libraries, and it finds neither GCC's libgcc
# (which -static-libgcc links in) nor GCC's C++ library: CMake's first test of the compiler then fails
# with "cannot find -lgcc", and <string> is "file not found". So this file links with lld and names the
# folders of the mingw-w64 GCC's libgcc and C++ library, of the thread model that
# toolchain-mingw-common.cmake chose. Debian: clang, lld and g++-mingw-w64-x86-64-win32. Korvane itself
# is built with this file too.

include("${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake")

if(KORVANE_NATIVE)
    # MSYS2's Clang knows its own run time and linker.
    set(CMAKE_C_COMPILER clang)
    set(CMAKE_CXX_COMPILER clang++)
    set(CMAKE_ASM_COMPILER clang)
    return()
endif()

find_program(KORVANE_CLANG NAMES clang DOC "Clang, which builds for x86_64-w64-mingw32")
find_program(KORVANE_CLANGXX NAMES clang++ DOC "Clang's C++ driver")
find_program(KORVANE_LLD NAMES ld.lld DOC "lld, the linker Clang uses for Windows libraries")
foreach(tool IN ITEMS CLANG CLANGXX LLD)
    if(NOT KORVANE_${tool})
        message(FATAL_ERROR "toolchain-mingw-clang.cmake needs clang, clang++ and ld.lld on PATH "
                            "(Debian: apt-get install clang lld)")
    endif()
endforeach()

foreach(language IN ITEMS C CXX ASM)
    set(CMAKE_${language}_COMPILER_TARGET ${korvane_triple})
endforeach()
set(CMAKE_C_COMPILER "${KORVANE_CLANG}")
set(CMAKE_CXX_COMPILER "${KORVANE_CLANGXX}")
set(CMAKE_ASM_COMPILER "${KORVANE_CLANG}")

# GCC's C++ library (headers and the static library), which Clang does not find for this target.
set(korvane_cxx_headers "${KORVANE_GCC_LIBRARY_DIR}/include/c++")
if(EXISTS "${korvane_cxx_headers}")
    string(APPEND CMAKE_CXX_FLAGS_INIT " -isystem ${korvane_cxx_headers} -isystem ${korvane_cxx_headers}/${korvane_triple}")
endif()
set(korvane_link_flags " -fuse-ld=lld -L${KORVANE_GCC_LIBRARY_DIR}")
# GCC's posix driver adds winpthreads by itself, which its posix C++ library needs (pthread_once,
# pthread_mutex_lock); Clang's driver does not. What takes nothing from it imports nothing of it.
if(KORVANE_GCC_THREAD_MODEL STREQUAL "posix")
    string(APPEND korvane_link_flags " -lpthread")
endif()
foreach(kind IN ITEMS EXE SHARED MODULE)
    string(APPEND CMAKE_${kind}_LINKER_FLAGS_INIT "${korvane_link_flags}")
endforeach()
