#!/bin/sh
# Runs clang-tidy with the repo's .clang-tidy over every source file of ours in a build's
# compile_commands.json (GoogleTest's own sources left out), two at a time; fails on any finding.
#   check-tidy.sh CLANG_TIDY BUILD_DIR SOURCE_DIR
set -u
clang_tidy=$1
build=$2
source=$3
echo "Checking with: $("$clang_tidy" --version | grep -i version | head -n 1)"
files=$(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$build/compile_commands.json" | grep "^$source/" |
    grep -v -e "/googletest/" -e "^$source/build" | grep -E '\.(c|cpp)$' | sort -u)
[ -n "$files" ] || { echo "no sources in $build/compile_commands.json"; exit 1; }
log=$(mktemp)
echo "$files" | xargs -P 2 -n 4 "$clang_tidy" --quiet -p "$build" >"$log" 2>&1
status=$?
grep -E "(warning|error):" "$log" | sort -u
echo "$(echo "$files" | wc -l) files checked"
rm -f "$log"
exit $status
