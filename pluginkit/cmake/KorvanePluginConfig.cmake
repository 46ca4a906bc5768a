# find_package(KorvanePlugin) for authors of libraries that Korvane loads: the imported target
# Korvane::PluginKit (the kit's header, korvane_plugin.h) and korvane_add_plugin(name sources...),
# which builds a library the way Korvane's contract wants it, and korvane_add_plugin_check(name), a
# CTest test that runs the package's KorvaneCheck.exe on it (see KorvanePluginFunctions.cmake).
#
# This file sits in lib/cmake/KorvanePlugin of the release package (or an install tree); the header
# is in pluginkit/include of the same folder.

get_filename_component(_korvane_plugin_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)

if(NOT TARGET Korvane::PluginKit)
    if(NOT EXISTS "${_korvane_plugin_prefix}/pluginkit/include/korvane_plugin.h")
        set(KorvanePlugin_FOUND FALSE)
        set(KorvanePlugin_NOT_FOUND_MESSAGE
            "korvane_plugin.h is not in ${_korvane_plugin_prefix}/pluginkit/include, where this package keeps it")
        unset(_korvane_plugin_prefix)
        return()
    endif()
    add_library(Korvane::PluginKit INTERFACE IMPORTED)
    set_target_properties(Korvane::PluginKit PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${_korvane_plugin_prefix}/pluginkit/include")
endif()
# The checker that korvane_add_plugin_check runs: the one in the same package.
set(KORVANE_PLUGIN_CHECKER "${_korvane_plugin_prefix}/KorvaneCheck.exe")
unset(_korvane_plugin_prefix)

include("${CMAKE_CURRENT_LIST_DIR}/KorvanePluginFunctions.cmake")
