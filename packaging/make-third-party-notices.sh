#!/bin/sh
# make-third-party-notices.sh OUTPUT
#   Writes THIRD-PARTY-NOTICES.txt for the release from the copyright files of Debian's packages
#   whose libraries are linked into Korvane.exe and KorvaneCheck.exe: mingw-w64-x86-64-dev (the
#   mingw-w64 run time and winpthreads), gcc-mingw-w64-x86-64-posix (libgcc) and
#   g++-mingw-w64-x86-64-posix (libstdc++). Lines end in CR LF, for Notepad.
#   Regenerate the committed copy with: sh packaging/make-third-party-notices.sh packaging/THIRD-PARTY-NOTICES.txt
# make-third-party-notices.sh --check COMMITTED SCRATCH
#   Regenerates into SCRATCH and fails when COMMITTED differs; exit 77 (skipped) when this machine
#   has not got the Debian packages.
set -eu
doc=/usr/share/doc
mingw=mingw-w64-x86-64-dev
libgcc=gcc-mingw-w64-x86-64-posix
libstdcxx=g++-mingw-w64-x86-64-posix

if [ "$1" = "--check" ]; then
    committed=$2
    scratch=$3
    for package in $mingw $libgcc $libstdcxx; do
        if [ ! -f "$doc/$package/copyright" ]; then
            echo "SKIP: $doc/$package/copyright is not on this machine"
            exit 77
        fi
    done
    sh "$0" "$scratch"
    if cmp -s "$committed" "$scratch"; then
        echo "ok   $committed reads as Debian's copyright files make it"
        exit 0
    fi
    echo "FAIL $committed differs from what Debian's copyright files make now (regenerate it):"
    diff "$committed" "$scratch" | head -n 40
    exit 1
fi

output=$1
# GCC's packages share one copyright file; it is given once for both libraries.
if ! cmp -s "$doc/$libgcc/copyright" "$doc/$libstdcxx/copyright"; then
    echo "$doc/$libgcc/copyright and $doc/$libstdcxx/copyright differ: give each its own part" >&2
    exit 1
fi

section() {
    printf '\n%s\n%s\n\n' "==============================================================================" "$1"
}

{
    cat <<'TEXT'
Third-party notices for Korvane

Korvane.exe and KorvaneCheck.exe carry parts of these libraries, linked into them when they were
built, so that they need nothing but Windows itself. The sample libraries carry parts of the
mingw-w64 run time and libgcc. The texts below are the copyright files of the Debian packages the
libraries were taken from, as Debian ships them (/usr/share/doc/<package>/copyright).

1. The mingw-w64 run time (program start-up, the C library's additions to msvcrt.dll) and
   winpthreads (the threads that the C++ library is built on).
   Debian package: mingw-w64-x86-64-dev.

2. libgcc (GCC's low-level run time) and libstdc++ (the C++ standard library), both under the
   GNU General Public License with the GCC Runtime Library Exception, which allows them to be
   linked into a program under any licence.
   Debian packages: gcc-mingw-w64-x86-64-posix (libgcc) and g++-mingw-w64-x86-64-posix
   (libstdc++), which share one copyright file.
TEXT
    section "1. mingw-w64 run time and winpthreads: $doc/$mingw/copyright"
    cat "$doc/$mingw/copyright"
    section "2. libgcc and libstdc++: $doc/$libgcc/copyright"
    cat "$doc/$libgcc/copyright"
} | sed 's/\r*$/\r/' >"$output"
