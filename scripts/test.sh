#!/bin/sh
# Builds everything with GCC and with Clang (both for mingw-w64) and runs every test of each build
# under Wine, inside a virtual X display. Arguments go to both ctest runs (e.g. -R window).
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
status=0
for preset in mingw mingw-clang; do
    echo "== $preset: build"
    cmake --preset "$preset"
    cmake --build --preset "$preset"
    echo "== $preset: tests"
    xvfb-run -a -s "-screen 0 1600x1200x24" ctest --preset "$preset" "$@" || status=1
done
exit $status
