#!/bin/sh
# Runs a program as it is: the tests' scripts call this where a cross build calls wine-run.sh.
#   native-run.sh [--exec] PROGRAM [ARGUMENT...]
# or prints a path as a Windows program sees it: in MSYS2's shell a path of its own (/tmp/...) becomes
# the Windows path (C:/msys64/tmp/...); a Windows path stays as it is.
#   native-run.sh --path PATH
if [ "$1" = "--path" ]; then
    if command -v cygpath >/dev/null 2>&1; then
        cygpath -m "$2"
    else
        echo "$2"
    fi
    exit 0
fi
[ "$1" = "--exec" ] && shift
exec "$@"
