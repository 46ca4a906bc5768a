#!/bin/sh
# check-imports.sh OBJDUMP FILE: fails when FILE imports a DLL that a clean Windows does not have.
set -eu
objdump=$1
file=$2
imports=$("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr 'A-Z' 'a-z')
status=0
for dll in $imports; do
    case "$dll" in
    kernel32.dll | user32.dll | gdi32.dll | comctl32.dll | advapi32.dll | shell32.dll | ole32.dll | \
        oleaut32.dll | msvcrt.dll | shcore.dll | version.dll | uxtheme.dll | comdlg32.dll | psapi.dll | \
        ntdll.dll | api-ms-win-*) echo "system: $dll" ;;
    *)
        echo "NOT a system DLL: $dll"
        status=1
        ;;
    esac
done
# A static copy of the C++ run time gives itself away by its symbols' names; a library may carry one
# only with the release of korvane_plugin_cxx.h, which gives back at the unload what it keeps.
symbols=$("$objdump" -x "$file")
if echo "$symbols" | grep -q -E '__cxa_throw|__gxx_personality' &&
    ! echo "$symbols" | grep -q 'ReleaseCxxRunTime'; then
    case "$(basename "$file")" in
    *.dll)
        echo "carries a static C++ run time without korvane_plugin_cxx.h's release"
        status=1
        ;;
    esac
fi
exit $status
