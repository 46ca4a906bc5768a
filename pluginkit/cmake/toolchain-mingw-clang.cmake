# A library for Korvane built with Clang for the mingw-w64 target:
#
#   cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=<package>/lib/cmake/KorvanePlugin/toolchain-mingw-clang.cmake \
#         -DCMAKE_PREFIX_PATH=<package>
#
# Clang on Linux compiles for x86_64-w64-mingw32 with mingw-w64's headers, but its default linker
# is GNU ld, which does not know Clang's way of naming the target's libraries, and it does not know
# where GCC keeps libgcc (which -static-libgcc links in): CMake's first test of the compiler then
# fails with "cannot find -lgcc". So this file links with lld and adds the folder that the mingw-w64
# GCC names for its libgcc. Debian: clang, lld and gcc-mingw-w64-x86-64.

include("${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake")

if(KORVANE_PLUGIN_NATIVE)
    # MSYS2's Clang knows its own run time and linker.
    set(CMAKE_C_COMPILER clang)
    set(CMAKE_CXX_COMPILER clang++)
    return()
endif()

find_program(KORVANE_PLUGIN_CLANG NAMES clang DOC "Clang, which builds for x86_64-w64-mingw32")
find_program(KORVANE_PLUGIN_CLANGXX NAMES clang++ DOC "Clang's C++ driver")
find_program(KORVANE_PLUGIN_LLD NAMES ld.lld DOC "lld, the linker Clang uses for Windows libraries")
foreach(tool IN ITEMS CLANG CLANGXX LLD)
    if(NOT KORVANE_PLUGIN_${tool})
        message(FATAL_ERROR "toolchain-mingw-clang.cmake needs clang, clang++ and ld.lld on PATH "
                            "(Debian: apt-get install clang lld)")
    endif()
endforeach()

set(CMAKE_C_COMPILER "${KORVANE_PLUGIN_CLANG}")
set(CMAKE_CXX_COMPILER "${KORVANE_PLUGIN_CLANGXX}")
set(CMAKE_C_COMPILER_TARGET ${korvane_triple})
set(CMAKE_CXX_COMPILER_TARGET ${korvane_triple})

execute_process(COMMAND "${KORVANE_PLUGIN_MINGW_GCC}" -print-libgcc-file-name
    OUTPUT_VARIABLE korvane_libgcc OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE korvane_status)
if(NOT korvane_status EQUAL 0 OR NOT EXISTS "${korvane_libgcc}")
    message(FATAL_ERROR "${KORVANE_PLUGIN_MINGW_GCC} -print-libgcc-file-name names no libgcc (${korvane_libgcc})")
endif()
get_filename_component(korvane_gcc_dir "${korvane_libgcc}" DIRECTORY)

# The header-only parts of GCC's C++ library (<type_traits>, <array>, ...), which Clang does not find
# for this target by itself; a library for Korvane links none of its compiled parts.
set(korvane_cxx_headers "${korvane_gcc_dir}/include/c++")
if(EXISTS "${korvane_cxx_headers}")
    string(APPEND CMAKE_CXX_FLAGS_INIT " -isystem ${korvane_cxx_headers} -isystem ${korvane_cxx_headers}/${korvane_triple}")
endif()
foreach(kind IN ITEMS EXE SHARED MODULE)
    string(APPEND CMAKE_${kind}_LINKER_FLAGS_INIT " -fuse-ld=lld -L${korvane_gcc_dir}")
endforeach()
