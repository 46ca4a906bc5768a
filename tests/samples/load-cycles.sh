#!/bin/sh
# load-cycles.sh WINE_RUN LOAD_CYCLES LIBRARY WORK EXPECTED_EXIT EXPECTED_LINE WARM_UP ROUNDS HEAP_BYTES_PER_ROUND
# Puts LoadCycles.exe and LIBRARY, as mySampleLibrary.dll, into the empty folder WORK, runs it there
# under Wine, and passes when it exits with EXPECTED_EXIT and its report (kept in WORK/report.txt)
# has a line that begins with EXPECTED_LINE.
set -u
wine_run=$1 host=$2 library=$3 work=$4 expected_code=$5 expected_line=$6
shift 6
rm -rf "$work"
mkdir -p "$work"
cp "$host" "$work/LoadCycles.exe"
cp "$library" "$work/mySampleLibrary.dll"
(cd "$work" && sh "$wine_run" ./LoadCycles.exe "$@" >"$work/report.txt" 2>&1)
code=$?
cat "$work/report.txt"
if [ "$code" -eq "$expected_code" ] && grep -q "^$expected_line" "$work/report.txt"; then
    echo "ok   LoadCycles.exe on $(basename "$library"): exit $code with: $expected_line"
    exit 0
fi
echo "FAIL LoadCycles.exe on $(basename "$library"): expected exit $expected_code with: $expected_line; found exit $code"
exit 1
