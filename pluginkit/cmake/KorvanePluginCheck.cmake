# cmake -DOBJDUMP=... -DLIBRARY=... -DSYSTEM_DLLS=a;b;c -P KorvanePluginCheck.cmake
# Fails when LIBRARY does not export GetMyText, or imports a DLL that is not one of SYSTEM_DLLS
# (nor an api-ms-win-* set): Korvane finds a library's imports only beside Korvane.exe or in the
# system folder, and a library that needs another DLL fails to load there.

cmake_minimum_required(VERSION 3.20)

execute_process(COMMAND "${OBJDUMP}" -p "${LIBRARY}"
    OUTPUT_VARIABLE headers ERROR_VARIABLE errors RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${LIBRARY}: ${OBJDUMP} cannot read it: ${errors}")
endif()
get_filename_component(file "${LIBRARY}" NAME)
if(NOT headers MATCHES "pei-x86-64|COFF-x86-64|file format coff-x86-64")
    message(FATAL_ERROR "${file} is not a 64-bit Windows library: Korvane is 64-bit and cannot load it")
endif()

string(REPLACE "\n" ";" lines "${headers}")
set(imports)
set(foreign)
set(exported FALSE)
foreach(line IN LISTS lines)
    if(line MATCHES "DLL Name: *([^ \t]+)")
        string(TOLOWER "${CMAKE_MATCH_1}" dll)
        list(APPEND imports ${dll})
        string(REGEX REPLACE "\\.dll$" "" base "${dll}")
        if(NOT base IN_LIST SYSTEM_DLLS AND NOT dll MATCHES "^api-ms-win-")
            list(APPEND foreign ${dll})
        endif()
    # GNU objdump lists exports as "[   0] GetMyText", llvm-objdump as "1   0x1350  GetMyText".
    elseif(line MATCHES "^[ \t]+(\\[ *[0-9]+\\]|[0-9]+[ \t]+0x[0-9a-fA-F]+)[ \t]+GetMyText$")
        set(exported TRUE)
    endif()
endforeach()

if(NOT exported)
    message(FATAL_ERROR "${file} does not export GetMyText: declare it with KORVANE_PLUGIN_EXPORT from "
                        "korvane_plugin.h (in C++ that makes it extern \"C\", so the name is not mangled)")
endif()
if(foreign)
    # Say what to do for each kind of import.
    set(advice)
    foreach(dll IN LISTS foreign)
        if(dll MATCHES "^libgcc_s")
            list(APPEND advice "${dll} is libgcc: link it statically with -static-libgcc (korvane_add_plugin does).")
        elseif(dll MATCHES "^libstdc\\+\\+")
            list(APPEND advice
                "${dll} is the C++ run time, drawn in by the standard library (std::wstring, a throw, operator new). "
                "Link it statically (-static; korvane_add_plugin does) and include korvane_plugin_cxx.h, which gives "
                "back at every unload what that run time keeps, as samples/cpp/cppSampleLibrary.cpp of the kit does.")
        elseif(dll MATCHES "^libwinpthread")
            list(APPEND advice "${dll} is winpthreads, drawn in by threads or the posix thread model's C++ run "
                               "time: link it statically (-static), start no threads, and prefer the win32 thread "
                               "model (x86_64-w64-mingw32-g++-win32), whose C++ run time needs no winpthreads.")
        else()
            list(APPEND advice "${dll}: link what it gives statically, or do without it.")
        endif()
    endforeach()
    list(JOIN foreign ", " foreign)
    list(JOIN advice " " advice)
    message(FATAL_ERROR "${file} imports ${foreign}, which Windows does not have in its system folder: Korvane "
                        "finds a library's imports only beside Korvane.exe or in the system folder. ${advice}")
endif()
list(JOIN imports ", " imports)
message(STATUS "${file}: exports GetMyText, imports only system DLLs (${imports})")
