# A library for Korvane built with the mingw-w64 GCC:
#
#   cmake -S . -B build -DCMAKE_TOOLCHAIN_FILE=<package>/lib/cmake/KorvanePlugin/toolchain-mingw-gcc.cmake \
#         -DCMAKE_PREFIX_PATH=<package>
#
# On Linux that is x86_64-w64-mingw32-gcc-win32 and g++-win32 where installed (Debian:
# g++-mingw-w64-x86-64-win32), else the posix ones (see KORVANE_THREAD_MODEL in
# toolchain-mingw-common.cmake), with Wine (when installed) to run KorvaneCheck.exe under ctest; in an
# MSYS2 MINGW64 or UCRT64 shell, its own gcc. Korvane itself is built with this file too (thread model
# posix).

include("${CMAKE_CURRENT_LIST_DIR}/toolchain-mingw-common.cmake")

set(CMAKE_C_COMPILER "${KORVANE_MINGW_GCC}")
set(CMAKE_CXX_COMPILER "${KORVANE_MINGW_GXX}")
