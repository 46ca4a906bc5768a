#!/bin/sh
# package-test.sh SOURCE BUILD WORK PACKAGE WINE_RUN CC CXX [WINDOW_DRIVER]
# Makes the release package with cpack, unpacks it into an empty folder and uses it from there as a
# library author would: checks that it holds exactly the files it should, runs the packaged
# KorvaneCheck.exe on the packaged libraries, builds the packaged samples and the contract page's
# minimal library with the page's own commands and checks those, and presses the button of the
# packaged Korvane.exe (through WindowDriver.exe, when there is one).
set -u
source=$1
build=$2
work=$3
package=$4
wine_run=$5
cc=$6
cxx=$7
driver=${8:-}

failures=0
pass() { echo "ok   $1"; }
fail() {
    echo "FAIL $1"
    failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work/unpacked" "$work/built"

# --- make and unpack -------------------------------------------------------------------------
if ! (cd "$build" && cpack -B "$work/out" >"$work/cpack.log" 2>&1); then
    cat "$work/cpack.log"
    fail "cpack"
    exit 1
fi
zip="$work/out/$package.zip"
[ -f "$zip" ] && pass "cpack made $package.zip" || { fail "no $zip"; exit 1; }
unzip -q "$zip" -d "$work/unpacked" || { fail "unzip"; exit 1; }
root="$work/unpacked/$package"

# --- contents --------------------------------------------------------------------------------
(cd "$work/unpacked" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/files"
LC_ALL=C sort >"$work/expected-files" <<FILES
$package/Korvane.exe
$package/KorvaneCheck.exe
$package/mySampleLibrary.dll
$package/cppSampleLibrary.dll
$package/README.md
$package/LICENSE
$package/docs/plugin-contract.md
$package/pluginkit/include/korvane_plugin.h
$package/samples/mySampleLibrary/mySampleLibrary.c
$package/samples/cpp/cppSampleLibrary.cpp
FILES
if cmp -s "$work/files" "$work/expected-files"; then
    pass "the package holds exactly the expected files"
else
    fail "the package's files differ from the expected ones (< found, > expected):"
    diff "$work/files" "$work/expected-files"
fi
for file in README.md LICENSE docs/plugin-contract.md pluginkit/include/korvane_plugin.h \
    samples/mySampleLibrary/mySampleLibrary.c samples/cpp/cppSampleLibrary.cpp; do
    cmp -s "$source/$file" "$root/$file" || fail "$file in the package differs from the source tree's"
done

# --- the packaged checker on a library -------------------------------------------------------
# check NAME LIBRARY EXPECTED-LINE: runs the packaged checker from the package's folder.
check() {
    (cd "$root" && sh "$wine_run" ./KorvaneCheck.exe "$2" >"$work/check-$1.txt" 2>&1)
    code=$?
    if [ "$code" -eq 0 ] && grep -q -F -- "$3" "$work/check-$1.txt"; then
        pass "KorvaneCheck.exe $2: exit 0 with: $3"
    else
        fail "KorvaneCheck.exe $2: expected exit 0 with: $3; found exit $code:"
        head -n 40 "$work/check-$1.txt" | sed 's/^/     | /'
    fi
}
check sample mySampleLibrary.dll 'answer: 5 code units "1tidE"'
check cpp-sample cppSampleLibrary.dll 'answer: 5 code units "eDIT1"'

# --- libraries built from the package alone, with the commands of docs/plugin-contract.md ----
built="$work/built"
sed -n '/<!-- minimal-library/,$p' "$root/docs/plugin-contract.md" |
    sed -n '/^```c$/,/^```$/p' | sed '1d;$d' >"$built/hello.c"
if (cd "$root" && "$cc" -O2 -shared -static-libgcc -I pluginkit/include "$built/hello.c" -o "$built/hello.dll" &&
    "$cc" -O2 -shared -static-libgcc -I pluginkit/include samples/mySampleLibrary/mySampleLibrary.c \
        -o "$built/c-sample.dll" &&
    "$cxx" -std=c++20 -O2 -fno-exceptions -fno-rtti -fno-threadsafe-statics -I pluginkit/include \
        -c samples/cpp/cppSampleLibrary.cpp -o "$built/cppSampleLibrary.o" &&
    "$cc" -shared -static-libgcc "$built/cppSampleLibrary.o" -o "$built/cpp-sample.dll") >"$work/compile.log" 2>&1; then
    pass "the minimal library and both samples build from the package"
    check hello "Z:$built/hello.dll" 'answer: 13 code units "Hello, Edit1!"'
    check built-c-sample "Z:$built/c-sample.dll" 'answer: 5 code units "1tidE"'
    check built-cpp-sample "Z:$built/cpp-sample.dll" 'answer: 17 code units "zAŻÓŁĆ GĘŚLĄ JAŹŃ"'
else
    fail "building from the package:"
    sed 's/^/     | /' "$work/compile.log"
fi

# --- the packaged program ---------------------------------------------------------------------
if [ -n "$driver" ]; then
    if sh "$wine_run" "$driver" press "$root" Edit1 1tidE >"$work/press.txt" 2>&1; then
        pass "the packaged Korvane.exe answers \"1tidE\" to a press with \"Edit1\""
    else
        fail "pressing the packaged Korvane.exe's button:"
        sed 's/^/     | /' "$work/press.txt"
    fi
else
    echo "PENDING the press on the packaged Korvane.exe: no WindowDriver.exe in this build"
fi

echo "$failures failed"
[ "$failures" -eq 0 ]
