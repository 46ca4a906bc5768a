# Helpers shared by the project's CMake files.

set(KORVANE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)

# How the tests' scripts start a Windows program: in a cross build through Wine, in the build folder's
# own prefix (whatever emulator the toolchain file found: the tests need this runner's set-up); on
# Windows as it is.
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_HOST_WIN32)
    set(KORVANE_UNDER_WINE ON)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PROJECT_SOURCE_DIR}/cmake/wine-run.sh)
    set(KORVANE_RUNNER ${CMAKE_CROSSCOMPILING_EMULATOR})
else()
    set(KORVANE_UNDER_WINE OFF)
    set(KORVANE_RUNNER ${PROJECT_SOURCE_DIR}/cmake/native-run.sh)
endif()
find_program(KORVANE_OBJDUMP NAMES x86_64-w64-mingw32-objdump objdump REQUIRED)

# Which of our folders a target may include from, as "folder/File.h". Each folder gets an include
# root of its own in the build tree that holds nothing but that folder's headers, so a target reaches
# only the folders it names and those that the libraries it links name PUBLIC (what their users need
# too): a lower layer that includes a higher one does not build.
# The root's entries are forwarding headers, each a single #include of the real file by its full path,
# not links: native Windows makes symbolic links only with a privilege or Developer Mode, and a
# compiler reports errors at the real file either way. A header added to or removed from a folder
# makes the next build configure again (CONFIGURE_DEPENDS), which rewrites the root.
#   korvane_include_folders(target PUBLIC|PRIVATE|INTERFACE folder...)
function(korvane_include_folders target scope)
    foreach(folder IN LISTS ARGN)
        string(MAKE_C_IDENTIFIER ${folder} id)
        set(root ${CMAKE_BINARY_DIR}/include-roots/${id})
        get_property(written GLOBAL PROPERTY korvane_include_root_${id})
        if(NOT written)
            korvane_write_include_root(${root} ${folder})
            set_property(GLOBAL PROPERTY korvane_include_root_${id} TRUE)
        endif()
        target_include_directories(${target} ${scope} ${root})
    endforeach()
endfunction()

# Fills ROOT with a forwarding header for each header of FOLDER (relative to the source tree), at the
# same path below ROOT/FOLDER, and takes out forwarders whose header has gone. A forwarder is rewritten
# only when its text changes, so configuring again rebuilds nothing.
function(korvane_write_include_root root folder)
    set(source ${PROJECT_SOURCE_DIR}/${folder})
    # A build tree made before forwarders held a link to the folder here: writing through it would
    # overwrite the sources, so the link goes first (removing a link leaves what it points to).
    if(IS_SYMLINK ${root}/${folder})
        file(REMOVE ${root}/${folder})
    endif()
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS RELATIVE ${source} ${source}/*.h)
    set(wanted)
    foreach(header IN LISTS headers)
        set(forwarder ${root}/${folder}/${header})
        list(APPEND wanted ${forwarder})
        file(CONFIGURE OUTPUT ${forwarder}
            CONTENT "/* Written by korvane_include_folders (cmake/Korvane.cmake): ${folder}/${header} in its folder's include root. */\n#include \"${source}/${header}\"\n"
            @ONLY)
    endforeach()
    file(GLOB_RECURSE present LIST_DIRECTORIES false ${root}/*)
    foreach(stale IN LISTS present)
        if(NOT stale IN_LIST wanted)
            file(REMOVE ${stale})
        endif()
    endforeach()
endfunction()

# An executable of ours: wWinMain or wmain, so -municode (UNICODE alone does not pick the wide entry).
#   korvane_add_program(target [WIN32] source...)
function(korvane_add_program target)
    add_executable(${target} ${ARGN})
    target_link_options(${target} PRIVATE -municode)
endfunction()

# A test; in a cross build it runs under Wine in the build folder's own prefix, which the "wine"
# fixture prepares.
# Every test has a time limit of its own, so that a hang (under Wine, a program whose server died
# waits for ever) fails the run in minutes. A test that names none gets this one.
set(KORVANE_TEST_TIMEOUT 120)

#   korvane_add_test(NAME name COMMAND target args... [WORKING_DIRECTORY dir] [DISPLAY] [LABELS ...]
#                    [TIMEOUT seconds])
function(korvane_add_test)
    cmake_parse_arguments(T "DISPLAY;SERIAL" "NAME;WORKING_DIRECTORY;TIMEOUT" "COMMAND;LABELS" ${ARGN})
    if(NOT T_WORKING_DIRECTORY)
        set(T_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    endif()
    add_test(NAME ${T_NAME} COMMAND ${T_COMMAND} WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
    if(KORVANE_UNDER_WINE)
        set_tests_properties(${T_NAME} PROPERTIES
            ENVIRONMENT "WINEPREFIX=${KORVANE_WINE_PREFIX};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml="
            FIXTURES_REQUIRED wine)
    endif()
    if(T_DISPLAY)
        # One window test at a time: they share the display, its focus and the prefix's registry.
        set_tests_properties(${T_NAME} PROPERTIES RESOURCE_LOCK display)
    endif()
    if(T_SERIAL)
        set_tests_properties(${T_NAME} PROPERTIES RUN_SERIAL TRUE)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT ${KORVANE_TEST_TIMEOUT})
    endif()
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()

# Checks that a built file imports nothing but the system's own DLLs.
function(korvane_add_import_test target)
    add_test(NAME imports.${target}
        COMMAND sh ${PROJECT_SOURCE_DIR}/tests/check-imports.sh ${KORVANE_OBJDUMP} $<TARGET_FILE:${target}>)
    set_tests_properties(imports.${target} PROPERTIES TIMEOUT ${KORVANE_TEST_TIMEOUT})
endfunction()

# A GoogleTest executable, built into the current binary folder and run under Wine as one test.
#   korvane_add_gtest(target TEST name SOURCES ... [LIBRARIES ...] [ARGS ...] [DISPLAY] [TIMEOUT seconds])
function(korvane_add_gtest target)
    cmake_parse_arguments(G "DISPLAY" "TEST;TIMEOUT" "SOURCES;LIBRARIES;ARGS" ${ARGN})
    add_executable(${target} ${G_SOURCES})
    target_link_libraries(${target} PRIVATE ${G_LIBRARIES} GTest::gtest_main)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set(options)
    if(G_DISPLAY)
        list(APPEND options DISPLAY)
    endif()
    if(G_TIMEOUT)
        list(APPEND options TIMEOUT ${G_TIMEOUT})
    endif()
    korvane_add_test(NAME ${G_TEST} COMMAND ${target} ${G_ARGS} ${options})
endfunction()
