#!/bin/sh
# Shows that the checker's cases hold run after run: runs them (tests/checker/run-checker-cases.sh)
# N times, two at a time in one Wine prefix with one server, as two plugin authors would on one
# machine, and counts the runs that failed. Not part of the test run: it takes several minutes.
#
#   sh scripts/checker-soak.sh [N]      N runs in all, 20 unless given
#
# Builds with the mingw preset (build/), runs in a prefix of its own (build/soak-prefix), and leaves
# each run's output in build/checker-soak/run-<i>.log. Exit code 0 when every run passed and the
# prefix's server is still alive at the end.
set -eu
cd "$(dirname "$0")/.."
root=$PWD
runs=${1:-20}
build=$root/build
sh scripts/install-deps.sh
cmake --preset mingw >/dev/null
cmake --build --preset mingw >/dev/null

prefix=$build/soak-prefix
sh cmake/wine-prefix.sh start "$prefix" >/dev/null
trap 'sh "$root/cmake/wine-prefix.sh" stop "$prefix" >/dev/null' EXIT
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
server=$(cat "$prefix.wineserver.pid")
logs=$build/checker-soak
rm -rf "$logs"
mkdir -p "$logs"

one_run() {
    if sh tests/checker/run-checker-cases.sh "$root/cmake/wine-run.sh" "$build/bin/KorvaneCheck.exe" "$build" \
        "$build/tests/checker/cwd" >"$logs/run-$1.log" 2>&1; then
        echo "run $1: passed ($(tail -n 1 "$logs/run-$1.log"))"
    else
        echo "run $1: FAILED ($(tail -n 1 "$logs/run-$1.log")); see $logs/run-$1.log"
        : >"$logs/failed-$1"
    fi
}

echo "Running the checker's cases $runs times, two at a time, in $prefix..."
started=$(date +%s)
i=1
while [ "$i" -le "$runs" ]; do
    one_run "$i" &
    [ $((i + 1)) -le "$runs" ] && one_run $((i + 1)) &
    wait
    i=$((i + 2))
done
failed=$(find "$logs" -name 'failed-*' | wc -l)
alive=no
kill -0 "$server" 2>/dev/null && alive=yes
echo "$((runs - failed)) of $runs runs passed, $failed failed, in $(($(date +%s) - started)) s; the prefix's wineserver is alive: $alive"
[ "$failed" -eq 0 ] && [ "$alive" = yes ]
