#!/bin/sh
# Measures Korvane's speed, memory and stability, each against a floor measured in the same run, and
# writes the figures into docs/performance.md and the plot docs/performance-calltime.png.
#
#   sh scripts/bench.sh [options for KorvaneBench, e.g. --presses 10000]
#
# Builds in its own folder (build-bench), runs the benchmark under Wine in a virtual display and
# installs nothing but what scripts/install-deps.sh installs. Takes about ten minutes, most of it the
# 100 000 presses of the soak.
set -eu
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build-bench

if [ "${KORVANE_BENCH_IN_DISPLAY:-}" != 1 ]; then
    sh scripts/install-deps.sh
    cmake --preset mingw -B "$build" >/dev/null
    cmake --build "$build" -j 2 >/dev/null
    KORVANE_BENCH_IN_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1600x1200x24" sh "$0" "$@"
fi

# From here on inside the virtual display.
prefix=$build/wine-prefix
sh cmake/wine-prefix.sh start "$prefix" >/dev/null
trap 'sh "$root/cmake/wine-prefix.sh" stop "$prefix" >/dev/null' EXIT
load=$(cut -d' ' -f1 /proc/loadavg)
echo "Load average when the run begins: $load"
if awk -v load="$load" 'BEGIN { exit !(load > 1) }'; then
    echo "Warning: the load is above 1; other work on the machine will scatter the figures. For the page, run" \
        "again on a quiet machine." >&2
fi
table=$build/benchmarks/table.md
data=$build/benchmarks/calltime.dat
echo "Running the benchmarks under Wine (about ten minutes)..."
if ! (cd "$build/benchmarks" && WINEPREFIX="$prefix" sh "$root/cmake/wine-run.sh" ./KorvaneBench.exe \
        --plot-data calltime.dat "$@") >"$table"; then
    cat "$table" >&2
    exit 1
fi

# The figures go between the two markers of docs/performance.md; the text around them stays.
cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
figures=$build/benchmarks/figures.md
{
    echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') with \`sh scripts/bench.sh${*:+ $*}\` on:"
    echo
    echo "- CPU: $cpu, $(nproc) logical processors; $(free -g | awk '/^Mem:/ {print $2}') GiB of memory"
    echo "- $(wine --version 2>/dev/null) on Linux $(uname -r), Xvfb; load average $load when the run began"
    echo
    cat "$table"
    echo "![Median call time against text size, program and floor](performance-calltime.png)"
} >"$figures"
awk -v figures="$figures" '
    /<!-- figures:end -->/ { while ((getline line < figures) > 0) print line; skipping = 0 }
    !skipping { print }
    /<!-- figures:begin -->/ { skipping = 1 }
' docs/performance.md >"$build/benchmarks/performance.md"
mv "$build/benchmarks/performance.md" docs/performance.md

gnuplot <<PLOT
set terminal pngcairo size 900,560 font "sans,11"
set output "$root/docs/performance-calltime.png"
set title "One call of GetTextFromLibrary against its floor (median, log-log)"
set logscale xy
set xlabel "text (bytes of UTF-16)"
set ylabel "milliseconds"
set grid
set key top left Left reverse
plot "$data" using 1:2:xtic(4) with linespoints lw 2 pt 7 title "Korvane: GetTextFromLibrary", \
     "$data" using 1:3 with linespoints lw 2 pt 5 dt 2 title "floor: load, call, one memcpy, release, unload"
PLOT
echo "Wrote docs/performance.md and docs/performance-calltime.png"
