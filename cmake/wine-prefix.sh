#!/bin/sh
# Prepares and ends the Wine prefix that a test run uses:
#   wine-prefix.sh start PREFIX   create it if missing, set it up for tests, start a persistent wineserver
#   wine-prefix.sh stop PREFIX    end every program of the prefix and its wineserver, then check that
#                                 nothing of the prefix is left running (exit 1 if something is)
#   wine-prefix.sh left PREFIX    list the processes of the prefix that are still running
set -eu
action=$1
export WINEPREFIX=$2
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
pidfile="$WINEPREFIX.wineserver.pid"
# Every Wine program starts through the runner (it explains why).
runner="$(dirname "$0")/wine-run.sh"

# The processes of Wine (its server, its programs and services) that were started for this prefix.
left_running() {
    for dir in /proc/[0-9]*; do
        exe=$(readlink "$dir/exe" 2>/dev/null) || continue
        case "$exe" in *wine*) ;; *) continue ;; esac
        if tr '\0' '\n' <"$dir/environ" 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
            printf "%s %s\n" "${dir#/proc/}" "$(tr "\\0" " " <"$dir/cmdline" 2>/dev/null)"
        fi
    done
}

# Ends the prefix cleanly: the server tells every program of the prefix to end, and we wait until it
# has gone. Only then the server we started is ended by its id, in case it is still there.
end_prefix() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    if [ -f "$pidfile" ]; then
        kill "$(cat "$pidfile")" 2>/dev/null || true
        rm -f "$pidfile"
    fi
}

case "$action" in
start)
    mkdir -p "$WINEPREFIX"
    # A server or programs left over from an earlier run of this prefix would not be ours to stop later.
    # Programs whose server was killed outright no longer hear it: they are ended one by one.
    end_prefix
    left_running | while read -r pid _; do kill -9 "$pid" 2>/dev/null || true; done
    wineserver -f -p >/dev/null 2>&1 </dev/null &
    echo $! >"$pidfile"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        sh "$runner" wineboot -i >/dev/null 2>&1 || true
    fi
    # Unmanaged windows: Wine keeps focus itself and a closing window costs nothing under Xvfb.
    sh "$runner" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
    sh "$runner" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
    echo "Wine prefix ready: $WINEPREFIX (wineserver $(cat "$pidfile"))"
    ;;
stop)
    end_prefix
    # The server's programs may take a moment to go after it has.
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        [ -z "$(left_running)" ] && break
        sleep 0.5
    done
    left=$(left_running)
    if [ -n "$left" ]; then
        echo "Still running in $WINEPREFIX after the prefix was ended:"
        printf "%s\n" "$left"
        exit 1
    fi
    echo "Wine prefix closed, nothing of it left running: $WINEPREFIX"
    ;;
left)
    left_running
    ;;
*)
    echo "usage: $0 start|stop|left PREFIX" >&2
    exit 2
    ;;
esac
