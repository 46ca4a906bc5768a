# The package's version is the version of Korvane's library contract, read from the header it ships
# (KORVANE_CONTRACT_VERSION), so that the two can never disagree. A library built for contract N
# works only with a Korvane of contract N: find_package(KorvanePlugin N) accepts exactly that version
# (or a range that holds it). The kit is for 64-bit Windows libraries only.

set(_korvane_plugin_header "${CMAKE_CURRENT_LIST_DIR}/../../../pluginkit/include/korvane_plugin.h")
set(PACKAGE_VERSION "")
if(EXISTS "${_korvane_plugin_header}")
    file(STRINGS "${_korvane_plugin_header}" _korvane_plugin_line
        REGEX "^#define[ \t]+KORVANE_CONTRACT_VERSION[ \t]+[0-9]+")
    string(REGEX REPLACE "^#define[ \t]+KORVANE_CONTRACT_VERSION[ \t]+([0-9]+).*" "\\1" PACKAGE_VERSION
        "${_korvane_plugin_line}")
    unset(_korvane_plugin_line)
endif()
unset(_korvane_plugin_header)

if(PACKAGE_VERSION STREQUAL "")
    set(PACKAGE_VERSION "unknown")
    set(PACKAGE_VERSION_UNSUITABLE TRUE)
    return()
endif()

set(PACKAGE_VERSION_COMPATIBLE FALSE)
set(PACKAGE_VERSION_EXACT FALSE)
if(PACKAGE_FIND_VERSION_RANGE)
    if((PACKAGE_FIND_VERSION_RANGE_MIN STREQUAL "INCLUDE" AND PACKAGE_VERSION VERSION_GREATER_EQUAL PACKAGE_FIND_VERSION_MIN
        OR PACKAGE_FIND_VERSION_RANGE_MIN STREQUAL "EXCLUDE" AND PACKAGE_VERSION VERSION_GREATER PACKAGE_FIND_VERSION_MIN)
       AND (PACKAGE_FIND_VERSION_RANGE_MAX STREQUAL "INCLUDE" AND PACKAGE_VERSION VERSION_LESS_EQUAL PACKAGE_FIND_VERSION_MAX
        OR PACKAGE_FIND_VERSION_RANGE_MAX STREQUAL "EXCLUDE" AND PACKAGE_VERSION VERSION_LESS PACKAGE_FIND_VERSION_MAX))
        set(PACKAGE_VERSION_COMPATIBLE TRUE)
    endif()
elseif(NOT DEFINED PACKAGE_FIND_VERSION OR PACKAGE_FIND_VERSION STREQUAL "")
    set(PACKAGE_VERSION_COMPATIBLE TRUE)
elseif(PACKAGE_FIND_VERSION_MAJOR STREQUAL PACKAGE_VERSION)
    set(PACKAGE_VERSION_COMPATIBLE TRUE)
    if(PACKAGE_FIND_VERSION VERSION_EQUAL PACKAGE_VERSION)
        set(PACKAGE_VERSION_EXACT TRUE)
    endif()
endif()

# Only a 64-bit build can make a library that 64-bit Korvane loads.
# A project without languages has no pointer size; quoted, so that an unset variable reads as empty.
if(NOT "${CMAKE_SIZEOF_VOID_P}" STREQUAL "" AND NOT "${CMAKE_SIZEOF_VOID_P}" STREQUAL "8")
    set(PACKAGE_VERSION "${PACKAGE_VERSION} (64-bit only)")
    set(PACKAGE_VERSION_UNSUITABLE TRUE)
endif()
