#!/bin/sh
# Fails when a tracked C or C++ file differs from what clang-format makes of it with the repo's
# .clang-format, and names each such file.
#   check-format.sh CLANG_FORMAT SOURCE_DIR
set -u
clang_format=$1
cd "$2" || exit 2
echo "Checking with: $("$clang_format" --version)"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    files=$(git ls-files '*.c' '*.cpp' '*.h')
else
    files=$(find . -path ./build -prune -o -path './build-*' -prune -o \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print)
fi
# One run over all files; each file that would change is named in its findings ("file:line:col: error").
bad=$(echo "$files" | xargs "$clang_format" --dry-run --Werror 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error.*/\1/p' | sort -u)
for file in $bad; do
    echo "not formatted: $file (run: $clang_format -i $file)"
done
echo "$(echo "$files" | wc -l) files checked, $(echo "$bad" | grep -c .) not formatted"
[ -z "$bad" ]
