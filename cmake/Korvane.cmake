# Helpers shared by the project's CMake files.

set(KORVANE_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)

# How the tests' scripts start a Windows program: through Wine in a cross build, as it is on Windows.
if(CMAKE_CROSSCOMPILING_EMULATOR)
    set(KORVANE_UNDER_WINE ON)
    set(KORVANE_RUNNER ${CMAKE_CROSSCOMPILING_EMULATOR})
else()
    set(KORVANE_UNDER_WINE OFF)
    set(KORVANE_RUNNER ${PROJECT_SOURCE_DIR}/cmake/native-run.sh)
endif()
find_program(KORVANE_OBJDUMP NAMES x86_64-w64-mingw32-objdump objdump REQUIRED)

# Which of our folders a target may include from, as "folder/File.h". Each folder gets an include
# root of its own in the build tree that holds nothing but a link to it, so a target reaches only the
# folders it names and those that the libraries it links name PUBLIC (what their users need too): a
# lower layer that includes a higher one does not build.
#   korvane_include_folders(target PUBLIC|PRIVATE|INTERFACE folder...)
function(korvane_include_folders target scope)
    foreach(folder IN LISTS ARGN)
        string(MAKE_C_IDENTIFIER ${folder} id)
        set(root ${CMAKE_BINARY_DIR}/include-roots/${id})
        if(NOT IS_SYMLINK ${root}/${folder})
            get_filename_component(parent ${root}/${folder} DIRECTORY)
            file(MAKE_DIRECTORY ${parent})
            file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
        endif()
        target_include_directories(${target} ${scope} ${root})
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
