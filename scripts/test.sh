#!/bin/sh
# Builds everything and runs every test under Wine, inside a virtual X display.
set -eu
cd "$(dirname "$0")/.."
sh scripts/install-deps.sh
cmake --preset mingw
cmake --build --preset mingw
xvfb-run -a -s "-screen 0 1600x1200x24" ctest --preset mingw "$@"
