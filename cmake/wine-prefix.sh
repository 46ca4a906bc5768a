#!/bin/sh
# Prepares and ends the Wine prefix that a test run uses:
#   wine-prefix.sh start PREFIX   create it if missing, set it up for tests, start a persistent wineserver
#   wine-prefix.sh stop PREFIX    end that wineserver (by its process id) and everything Wine started
set -eu
action=$1
export WINEPREFIX=$2
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
pidfile="$WINEPREFIX.wineserver.pid"

case "$action" in
start)
    mkdir -p "$WINEPREFIX"
    # A server left over from an earlier run of this prefix would not be ours to stop later.
    wineserver -k 2>/dev/null || true
    wineserver -f -p >/dev/null 2>&1 </dev/null &
    echo $! >"$pidfile"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        wineboot -i >/dev/null 2>&1 </dev/null || true
    fi
    # Unmanaged windows: Wine keeps focus itself and a closing window costs nothing under Xvfb.
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 </dev/null
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1 </dev/null
    echo "Wine prefix ready: $WINEPREFIX (wineserver $(cat "$pidfile"))"
    ;;
stop)
    if [ -f "$pidfile" ]; then
        kill "$(cat "$pidfile")" 2>/dev/null || true
        rm -f "$pidfile"
    fi
    wineserver -k 2>/dev/null || true
    echo "Wine prefix closed: $WINEPREFIX"
    ;;
*)
    echo "usage: $0 start|stop PREFIX" >&2
    exit 2
    ;;
esac
