#!/bin/sh
# Builds Korvane and starts it. On Windows it runs directly; on Linux under Wine, with the sample
# library beside it. With no display it starts a virtual one, shows the window there, presses the
# button once, saves a screenshot and prints its path.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

case "$(uname -s)" in
MINGW* | MSYS* | CYGWIN*)
    cmake --preset mingw >/dev/null
    cmake --build --preset mingw --target Korvane
    exec ./build/bin/Korvane.exe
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
    trap 'sh cmake/wine-prefix.sh stop "$WINEPREFIX" >/dev/null' EXIT
    wine build/bin/Korvane.exe >build/run.log 2>&1 </dev/null &
    window=$(xdotool search --sync --onlyvisible --name '^Form1$' | head -n 1)
    sleep 1
    # Edit1 has the focus: Tab, Tab to the button, Space presses it.
    xdotool windowfocus --sync "$window" key Tab Tab space
    sleep 1
    import -window root build/screenshot.png
    echo "Screenshot: $root/build/screenshot.png"
    exit 0
fi

if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" sh "$0" --headless-inside
fi
sh cmake/wine-prefix.sh start "$WINEPREFIX" >/dev/null
wine build/bin/Korvane.exe >build/run.log 2>&1 </dev/null
