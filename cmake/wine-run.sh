#!/bin/sh
# Runs one Windows program under Wine and passes on its output and exit code:
#   wine-run.sh PROGRAM [ARGUMENT...]
# or becomes that program, its output going wherever this script's goes (for a program started in the
# background, whose process id and exit code are then Wine's own):
#   wine-run.sh --exec PROGRAM [ARGUMENT...]
# or prints a host path as the program sees it (Wine maps the host's root to its drive Z:):
#   wine-run.sh --path PATH
# Wine's helper processes inherit the standard output of the program that started them and keep it
# open after it ends, so the program writes into a file that is copied out afterwards: a pipe
# (ctest's, a shell's $(...)) would otherwise never see its end.
#
# Wine starts with Linux's address randomisation off (setarch -R; the Wine processes it starts inherit
# that). Debian's wine64 comes without Wine's preloader, which would reserve the addresses Wine needs
# before Linux maps anything; without it Linux puts the loader's heap anywhere in the 1 GiB above
# wine64 (0x7d000000), and now and then over the page where Wine maps the shared user data
# (0x7ffe0000): that start ends at once with exit code 1 and "failed to map the shared user data:
# c0000018", which WINEDEBUG=-all hides (measured: 1 start in about 800).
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
if [ "$1" = "--exec" ]; then
    shift
    exec setarch -R wine "$@"
fi
out=$(mktemp)
setarch -R wine "$@" >"$out" 2>&1 </dev/null
rc=$?
tr -d '\r' <"$out"
rm -f "$out"
exit $rc
