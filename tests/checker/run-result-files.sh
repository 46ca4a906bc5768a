#!/bin/sh
# run-result-files.sh WINE_RUN CHECKER BUILD CONTRACT_PAGE
# Runs the real KorvaneCheck.exe on a library that keeps the contract and one that does not, with
# --json and --junit, and lets check-result-files.py read both files and compare the ids in them, and
# the contract page's table of checks, with --list-checks.
set -eu
wine_run=$1
checker=$2
build=$3
page=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sh "$wine_run" "$checker" --list-checks >"$work/catalogue.txt"
status=0
# Paths as the checker sees them: the runner maps them (under Wine, its drive for the host's root).
path() { sh "$wine_run" --path "$1"; }
sh "$wine_run" "$checker" --repeat 0 --generated 0 --fail-alloc none --skip no-thread-left --json "$(path "$work/results.json")" \
    --junit "$(path "$work/results.xml")" "$(path "$build/bin/mySampleLibrary.dll")" \
    "$(path "$build/tests/checker/libs/wrong_size_header.dll")" >"$work/output.txt" || status=$?
if [ "$status" -ne 1 ]; then
    echo "FAIL: expected exit 1 (one library breaks the contract), found $status"
    cat "$work/output.txt"
    exit 1
fi
python3 "$(dirname "$0")/check-result-files.py" "$work/catalogue.txt" "$work/results.json" "$work/results.xml" "$page"
