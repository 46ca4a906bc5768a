#!/bin/sh
# Builds Korvane and starts it. On Windows it runs directly; on Linux under Wine, with the sample
# library beside it. With no display it starts a virtual one, shows the window there, presses the
# button once, saves a screenshot and prints its path.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

case "$(uname -s)" in
MINGW* | MSYS* | CYGWIN*)
    cmake --preset msys2 >/dev/null
    cmake --build --preset msys2 --target Korvane
    exec ./build-msys2/bin/Korvane.exe
    ;;
esac

sh scripts/install-deps.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw --target Korvane
export WINEPREFIX="$root/build/wine-prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

if [ "${1:-}" = "--headless-inside" ]; then
    sh cmake/wine-prefix.sh start "$WINEPREFIX" >/dev/null
    # Whatever happens, the prefix is ended cleanly and nothing of it stays behind.
    trap 'sh cmake/wine-prefix.sh stop "$WINEPREFIX" >/dev/null' EXIT
    sh cmake/wine-run.sh --exec build/bin/Korvane.exe >build/run.log 2>&1 </dev/null &
    korvane=$!
    window=$(xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1)
    sleep 1
    # Edit1 has the focus: Tab, Tab to the button, Space presses it.
    xdotool windowfocus --sync "$window" key Tab Tab space
    sleep 1
    import -window root build/screenshot.png
    echo "Screenshot: $root/build/screenshot.png"
    # Close the window as a person would, and let the program end by itself.
    xdotool windowfocus --sync "$window" key alt+F4
    for _ in 1 2 3 4 5 6 7 8 9 10; do
        kill -0 "$korvane" 2>/dev/null || break
        sleep 0.5
    done
    exit 0
fi

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" sh "$0" --headless-inside
fi
sh cmake/wine-prefix.sh start "$WINEPREFIX" >/dev/null
trap 'sh cmake/wine-prefix.sh stop "$WINEPREFIX" >/dev/null' EXIT
sh cmake/wine-run.sh --exec build/bin/Korvane.exe >build/run.log 2>&1 </dev/null
