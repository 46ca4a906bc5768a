#!/bin/sh
# check-exports.sh OBJDUMP FILE NAME...: fails unless FILE exports exactly the functions NAME...
set -eu
objdump=$1
file=$2
shift 2
found=$("$objdump" -p "$file" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort | tr '\n' ' ')
expected=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
echo "exports: $found"
[ "$found" = "$expected" ] || { echo "expected exactly: $expected"; exit 1; }
