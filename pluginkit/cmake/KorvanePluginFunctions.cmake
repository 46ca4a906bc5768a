# korvane_add_plugin(name source...)
#
# Builds `name`.dll, a library that Korvane can load and unload at every press of its button:
#  - a 64-bit Windows DLL named exactly `name`.dll (no "lib" prefix), with no import library;
#  - built against the kit's header (Korvane::PluginKit);
#  - with its run times linked in statically, so that it imports only system DLLs: libgcc, and for C++
#    GCC's C++ library (and winpthreads with the posix thread model); with the Microsoft compiler the
#    static run time, /MT. A C++ library includes korvane_plugin_cxx.h, which gives back at every
#    unload what that C++ run time keeps. C++ is compiled without thread-safe statics: the library is
#    called on one thread at a time, and the lock behind them makes a handle at every load;
#  - checked after every link: it must export GetMyText and import nothing but system DLLs, or the
#    build fails and says why.
#
# korvane_add_plugin_check(target [OPTIONS checker-option...])
#
# Registers a CTest test, `target`.KorvaneCheck, that runs the packaged KorvaneCheck.exe on the built
# library: directly on Windows, through CMAKE_CROSSCOMPILING_EMULATOR (Wine, say) elsewhere. It
# writes the run as JUnit XML into the build folder (korvane-check-`target`.xml) for a CI service to
# show, and passes exactly when the checker says the library keeps the contract (exit 0). `target`
# may also be an IMPORTED library whose IMPORTED_LOCATION is a DLL built elsewhere (by Cargo, say).

# The DLLs that every 64-bit Windows has in its system folder, where Korvane looks after its own
# folder. Anything else would have to be shipped beside Korvane.exe.
set(KORVANE_PLUGIN_SYSTEM_DLLS
    kernel32 user32 gdi32 advapi32 shell32 shlwapi ole32 oleaut32 comctl32 comdlg32 msvcrt ntdll
    version shcore uxtheme psapi ws2_32 bcrypt userenv crypt32 secur32 winmm imm32 rpcrt4 setupapi
    dwmapi ucrtbase
    CACHE STRING "DLLs (without .dll) that a Korvane library may import besides api-ms-win-*")
mark_as_advanced(KORVANE_PLUGIN_SYSTEM_DLLS)

function(korvane_add_plugin name)
    set(sources ${ARGN})
    if(NOT sources)
        message(FATAL_ERROR "korvane_add_plugin(${name}): give the library's source files")
    endif()
    if(NOT CMAKE_SYSTEM_NAME STREQUAL "Windows" OR NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
        message(FATAL_ERROR
            "korvane_add_plugin(${name}): a library for Korvane is a 64-bit Windows DLL, and this build makes "
            "code for ${CMAKE_SYSTEM_NAME} (${CMAKE_SIZEOF_VOID_P}-byte pointers). Configure with a 64-bit Windows "
            "compiler, e.g. -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER=x86_64-w64-mingw32-gcc "
            "-DCMAKE_CXX_COMPILER=x86_64-w64-mingw32-g++")
    endif()

    add_library(${name} MODULE ${sources})
    target_link_libraries(${name} PRIVATE Korvane::PluginKit)
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".dll")
    # korvane_plugin_cxx.h needs C++17 (inline variables); Clang 14 would take C++14. A standard the
    # project chose itself stays.
    if(NOT DEFINED CMAKE_CXX_STANDARD)
        set_target_properties(${name} PROPERTIES CXX_STANDARD 17 CXX_STANDARD_REQUIRED ON)
    endif()

    if(MSVC)
        set_target_properties(${name} PROPERTIES MSVC_RUNTIME_LIBRARY MultiThreaded)
    else()
        target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-fno-threadsafe-statics>)
        target_link_options(${name} PRIVATE -static)
    endif()

    # The tool that lists a PE file's imports and exports: the cross binutils' objdump first (any
    # objdump reads PE files, but a host one may not be built for them), then the toolchain's.
    find_program(KORVANE_PLUGIN_OBJDUMP NAMES x86_64-w64-mingw32-objdump llvm-objdump)
    set(objdump ${KORVANE_PLUGIN_OBJDUMP})
    if(NOT objdump AND CMAKE_OBJDUMP)
        set(objdump ${CMAKE_OBJDUMP})
    endif()
    if(objdump)
        add_custom_command(TARGET ${name} POST_BUILD
            COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${objdump} -DLIBRARY=$<TARGET_FILE:${name}>
                    "-DSYSTEM_DLLS=${KORVANE_PLUGIN_SYSTEM_DLLS}"
                    -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/KorvanePluginCheck.cmake
            VERBATIM)
    else()
        message(WARNING "korvane_add_plugin(${name}): no objdump found; the library's imports and export "
                        "are not checked after linking (check it with KorvaneCheck.exe)")
    endif()
endfunction()

function(korvane_add_plugin_check target)
    cmake_parse_arguments(PARSE_ARGV 1 check "" "" "OPTIONS")
    if(check_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "korvane_add_plugin_check(${target}): unknown arguments ${check_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT TARGET ${target})
        message(FATAL_ERROR "korvane_add_plugin_check(${target}): no such target; call korvane_add_plugin first")
    endif()
    if(NOT KORVANE_PLUGIN_CHECKER OR NOT EXISTS "${KORVANE_PLUGIN_CHECKER}")
        message(FATAL_ERROR "korvane_add_plugin_check(${target}): KorvaneCheck.exe is not where this package keeps "
                            "it (${KORVANE_PLUGIN_CHECKER})")
    endif()
    set(runner)
    if(CMAKE_CROSSCOMPILING AND NOT CMAKE_HOST_SYSTEM_NAME STREQUAL "Windows")
        if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
            message(WARNING "korvane_add_plugin_check(${target}): this build makes Windows code on "
                            "${CMAKE_HOST_SYSTEM_NAME}, and nothing here runs KorvaneCheck.exe: set "
                            "CMAKE_CROSSCOMPILING_EMULATOR (e.g. to wine), as the kit's toolchain files do when "
                            "Wine is installed. No test added.")
            return()
        endif()
        set(runner ${CMAKE_CROSSCOMPILING_EMULATOR})
    endif()
    # Wine maps the host's root to a drive of its own, so the host's absolute paths serve under it too.
    add_test(NAME ${target}.KorvaneCheck
        COMMAND ${runner} "${KORVANE_PLUGIN_CHECKER}" ${check_OPTIONS}
                --junit "${CMAKE_CURRENT_BINARY_DIR}/korvane-check-${target}.xml" $<TARGET_FILE:${target}>
        WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>)
    set_tests_properties(${target}.KorvaneCheck PROPERTIES LABELS KorvaneCheck)
endfunction()
