#!/bin/sh
# Runs one Windows program under Wine and passes on its output and exit code:
#   wine-run.sh PROGRAM [ARGUMENT...]
# or prints a host path as the program sees it (Wine maps the host's root to its drive Z:):
#   wine-run.sh --path PATH
# Wine's helper processes inherit the standard output of the program that started them and keep it
# open after it ends, so the program writes into a file that is copied out afterwards: a pipe
# (ctest's, a shell's $(...)) would otherwise never see its end.
set -u
if [ "$1" = "--path" ]; then
    case "$2" in
    /*) echo "Z:$2" ;;
    *) echo "$2" ;;
    esac
    exit 0
fi
: "${WINEPREFIX:?WINEPREFIX must name the build folder's Wine prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
out=$(mktemp)
wine "$@" >"$out" 2>&1 </dev/null
rc=$?
tr -d '\r' <"$out"
rm -f "$out"
exit $rc
