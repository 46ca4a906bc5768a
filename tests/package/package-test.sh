#!/bin/sh
# package-test.sh SOURCE BUILD WORK PACKAGE WINE_RUN CC CXX RUSTC [WINDOW_DRIVER]
# Makes the release package with cpack, unpacks it into an empty folder and uses it from there as its
# users would: checks that it holds exactly the files it should, that SHA256SUMS checks every one of
# them, runs the packaged KorvaneCheck.exe on the packaged libraries, builds libraries from the
# package alone (with the contract page's own commands for each toolchain at hand, and with its
# CMake package through find_package(KorvanePlugin)) and checks those, and presses the button of the
# packaged Korvane.exe (through WindowDriver.exe, when there is one). RUSTC is a rustc with the
# x86_64-pc-windows-gnu target, or "-" for none.
set -u
source=$1
build=$2
work=$3
package=$4
wine_run=$5
cc=$6
cxx=$7
rustc=$8
driver=${9:-}

failures=0
pass() { echo "ok   $1"; }
fail() {
    echo "FAIL $1"
    failures=$((failures + 1))
}
pending() { echo "PENDING $1"; }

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
$package/README.txt
$package/LICENSE
$package/THIRD-PARTY-NOTICES.txt
$package/SHA256SUMS
$package/docs/plugin-contract.md
$package/pluginkit/include/korvane_plugin.h
$package/lib/cmake/KorvanePlugin/KorvanePluginConfig.cmake
$package/lib/cmake/KorvanePlugin/KorvanePluginConfigVersion.cmake
$package/lib/cmake/KorvanePlugin/KorvanePluginFunctions.cmake
$package/lib/cmake/KorvanePlugin/KorvanePluginCheck.cmake
$package/samples/mySampleLibrary/mySampleLibrary.c
$package/samples/cpp/cppSampleLibrary.cpp
$package/samples/rust/rustSampleLibrary.rs
FILES
if cmp -s "$work/files" "$work/expected-files"; then
    pass "the package holds exactly the expected files"
else
    fail "the package's files differ from the expected ones (< found, > expected):"
    diff "$work/files" "$work/expected-files"
fi
for pair in README.md:README.md LICENSE:LICENSE docs/plugin-contract.md:docs/plugin-contract.md \
    pluginkit/include/korvane_plugin.h:pluginkit/include/korvane_plugin.h \
    packaging/README.txt:README.txt packaging/THIRD-PARTY-NOTICES.txt:THIRD-PARTY-NOTICES.txt \
    pluginkit/cmake/KorvanePluginConfig.cmake:lib/cmake/KorvanePlugin/KorvanePluginConfig.cmake \
    pluginkit/cmake/KorvanePluginConfigVersion.cmake:lib/cmake/KorvanePlugin/KorvanePluginConfigVersion.cmake \
    pluginkit/cmake/KorvanePluginFunctions.cmake:lib/cmake/KorvanePlugin/KorvanePluginFunctions.cmake \
    pluginkit/cmake/KorvanePluginCheck.cmake:lib/cmake/KorvanePlugin/KorvanePluginCheck.cmake \
    samples/mySampleLibrary/mySampleLibrary.c:samples/mySampleLibrary/mySampleLibrary.c \
    samples/cpp/cppSampleLibrary.cpp:samples/cpp/cppSampleLibrary.cpp \
    samples/rust/rustSampleLibrary.rs:samples/rust/rustSampleLibrary.rs; do
    cmp -s "$source/${pair%%:*}" "$root/${pair#*:}" || fail "${pair#*:} in the package differs from the source tree's ${pair%%:*}"
done

# --- the release's own files: sums, the users' README, the notices ---------------------------
if (cd "$root" && sha256sum --strict -c SHA256SUMS >"$work/sums.txt" 2>&1); then
    pass "sha256sum -c SHA256SUMS: $(grep -c ': OK$' "$work/sums.txt") files, every sum right"
else
    fail "sha256sum -c SHA256SUMS in the package:"
    grep -v ': OK$' "$work/sums.txt" | sed 's/^/     | /'
fi
sed 's/^[0-9a-f]\{64\}  //' "$root/SHA256SUMS" | LC_ALL=C sort >"$work/summed-files"
grep -v '/SHA256SUMS$' "$work/files" | sed "s|^$package/||" >"$work/files-to-sum"
if cmp -s "$work/summed-files" "$work/files-to-sum"; then
    pass "SHA256SUMS lists every other file of the package once, by its path in the package's folder"
else
    fail "SHA256SUMS does not list exactly the package's other files (< listed, > in the package):"
    diff "$work/summed-files" "$work/files-to-sum"
fi
for text in 'Błąd: MyLib.dll nie znaleziono!' 'Błąd: Nie znaleziono funkcji GetMyText!' \
    'mySampleLibrary.dll must be in the same folder as Korvane.exe' 'Windows protected' 'More info' 'Run anyway'; do
    grep -q -F -- "$text" "$root/README.txt" || fail "README.txt does not say: $text"
done
grep -q "$(printf '\r')\$" "$root/README.txt" && pass "README.txt is there, for Windows (CR LF)" ||
    fail "README.txt has no CR LF line ends"
for text in 'mingw-w64-x86-64-dev' 'gcc-mingw-w64-x86-64-posix' 'g++-mingw-w64-x86-64-posix' 'winpthreads' \
    'GCC RUNTIME LIBRARY EXCEPTION' 'Upstream-Name: mingw-w64'; do
    grep -q -F -- "$text" "$root/THIRD-PARTY-NOTICES.txt" || fail "THIRD-PARTY-NOTICES.txt does not hold: $text"
done

# --- the packaged checker on a library -------------------------------------------------------
# check NAME LIBRARY EXPECTED-LINE: runs the packaged checker from the package's folder.
check() {
    (cd "$root" && sh "$wine_run" ./KorvaneCheck.exe "$2" >"$work/check-$1.txt" 2>&1)
    code=$?
    if [ "$code" -eq 0 ] && grep -q -F -- "$3" "$work/check-$1.txt" && ! grep -q '^ *FAIL' "$work/check-$1.txt"; then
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
page="$root/docs/plugin-contract.md"
sed -n '/<!-- minimal-library/,$p' "$page" | sed -n '/^```c$/,/^```$/p' | sed '1d;$d' >"$built/hello.c"
if (cd "$root" && "$cc" -O2 -shared -static-libgcc -I pluginkit/include "$built/hello.c" -o "$built/hello.dll" &&
    "$cc" -O2 -shared -static-libgcc -I pluginkit/include samples/mySampleLibrary/mySampleLibrary.c \
        -o "$built/c-sample.dll" &&
    "$cxx" -std=c++20 -O2 -fno-exceptions -fno-rtti -fno-threadsafe-statics -I pluginkit/include \
        -c samples/cpp/cppSampleLibrary.cpp -o "$built/cppSampleLibrary.o" &&
    "$cc" -shared -static-libgcc "$built/cppSampleLibrary.o" -o "$built/cpp-sample.dll") >"$work/compile.log" 2>&1; then
    pass "the minimal library and both samples in C and C++ build from the package"
    check hello "Z:$built/hello.dll" 'answer: 13 code units "Hello, Edit1!"'
    check built-c-sample "Z:$built/c-sample.dll" 'answer: 5 code units "1tidE"'
    check built-cpp-sample "Z:$built/cpp-sample.dll" 'answer: 17 code units "zAŻÓŁĆ GĘŚLĄ JAŹŃ"'
else
    fail "building from the package:"
    sed 's/^/     | /' "$work/compile.log"
fi

# The page's one command for a toolchain: the first sh block after its "<!-- build: NAME -->" mark,
# run in a copy of the package's folder with hello.c beside it. A bare "rustc" in it is RUSTC.
mkdir -p "$work/tools"
[ "$rustc" != "-" ] && ln -sf "$rustc" "$work/tools/rustc"
page_build() {
    name=$1
    dir="$work/page-$name"
    rm -rf "$dir" && mkdir -p "$dir" && cp -R "$root/pluginkit" "$root/samples" "$built/hello.c" "$dir/"
    sed -n "/<!-- build: $name -->/,\$p" "$page" | sed -n '/^```sh$/,/^```$/{p;/^```$/q}' | sed '1d;$d' >"$dir/build.sh"
    if [ ! -s "$dir/build.sh" ]; then
        fail "docs/plugin-contract.md has no command under <!-- build: $name -->"
        return 1
    fi
    if (cd "$dir" && PATH="$work/tools:$PATH" sh -e build.sh) >"$dir/build.log" 2>&1; then
        pass "the page's $name command builds: $(tr -s ' \\\n' ' ' <"$dir/build.sh")"
        sh "$source/tests/check-imports.sh" x86_64-w64-mingw32-objdump "$dir/$2" >"$dir/imports.log" 2>&1 ||
            { fail "$2 built by the page's $name command imports more than system DLLs:"; sed 's/^/     | /' "$dir/imports.log"; }
        return 0
    fi
    fail "the page's $name command:"
    sed 's/^/     | /' "$dir/build.sh" "$dir/build.log"
    return 1
}
page_build gcc hello.dll && check page-gcc "Z:$work/page-gcc/hello.dll" 'answer: 13 code units "Hello, Edit1!"'
if command -v clang >/dev/null && command -v ld.lld >/dev/null; then
    page_build clang hello.dll && check page-clang "Z:$work/page-clang/hello.dll" 'answer: 13 code units "Hello, Edit1!"'
else
    pending "the page's clang command: no clang and ld.lld on this machine"
fi
if [ "$rustc" != "-" ]; then
    page_build rust rustSampleLibrary.dll &&
        check page-rust "Z:$work/page-rust/rustSampleLibrary.dll" 'answer: 24 code units ""Edit1" has 5 characters"'
else
    pending "the page's rust command: no rustc with the x86_64-pc-windows-gnu target"
fi

# --- the CMake package: find_package(KorvanePlugin) and korvane_add_plugin -------------------
# cmake_project NAME: configures and builds $work/cmake-NAME (its CMakeLists.txt already written)
# against the unpacked package, with the cross compilers passed in as a library author would.
cmake_project() {
    (cmake -S "$work/cmake-$1" -B "$work/cmake-$1/build" -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=AMD64 \
        -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$root" -DCMAKE_BUILD_TYPE=Release &&
        cmake --build "$work/cmake-$1/build") >"$work/cmake-$1.log" 2>&1
}
mkdir -p "$work/cmake-hello" "$work/cmake-cpp" "$work/cmake-needs-runtime" "$work/cmake-version"
sed -n '/<!-- cmake-package/,$p' "$page" | sed -n '/^```cmake$/,/^```$/{p;/^```$/q}' | sed '1d;$d' \
    >"$work/cmake-hello/CMakeLists.txt"
cp "$built/hello.c" "$work/cmake-hello/"
if cmake_project hello && [ -f "$work/cmake-hello/build/hello.dll" ] &&
    grep -q -F 'hello.dll: exports GetMyText, imports only system DLLs' "$work/cmake-hello.log"; then
    pass "the page's CMakeLists.txt builds hello.dll with find_package(KorvanePlugin) and korvane_add_plugin"
    check cmake-hello "Z:$work/cmake-hello/build/hello.dll" 'answer: 13 code units "Hello, Edit1!"'
else
    fail "building the page's CMakeLists.txt against the package (expected hello.dll, checked after linking):"
    sed 's/^/     | /' "$work/cmake-hello/CMakeLists.txt" "$work/cmake-hello.log"
fi

# C++ through the package: built without its run time, linked by the C driver.
cat >"$work/cmake-cpp/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(CppSample LANGUAGES C CXX)
find_package(KorvanePlugin 1 REQUIRED)
korvane_add_plugin(cppSample "$root/samples/cpp/cppSampleLibrary.cpp")
CMAKE
if cmake_project cpp && [ -f "$work/cmake-cpp/build/cppSample.dll" ]; then
    pass "korvane_add_plugin builds the packaged C++ sample as cppSample.dll"
    check cmake-cpp "Z:$work/cmake-cpp/build/cppSample.dll" 'answer: 5 code units "eDIT1"'
else
    fail "korvane_add_plugin on the packaged C++ sample:"
    sed 's/^/     | /' "$work/cmake-cpp.log"
fi

# A C++ library that needs the C++ run time (operator new) must not build: the check after linking
# finds libstdc++-6.dll among its imports.
cat >"$work/cmake-needs-runtime/NeedsRuntime.cpp" <<'CPP'
#include <korvane_plugin.h>
KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    const size_t length = wcslen(text);
    wchar_t* const scratch = new wchar_t[length + 1];
    wcscpy(scratch, text);
    wchar_t* const answer = KorvaneMakeAnswer(scratch, length);
    delete[] scratch;
    return answer;
}
CPP
cat >"$work/cmake-needs-runtime/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(NeedsRuntime LANGUAGES C CXX)
find_package(KorvanePlugin 1 REQUIRED)
korvane_add_plugin(needsRuntime NeedsRuntime.cpp)
CMAKE
if cmake_project needs-runtime; then
    fail "korvane_add_plugin linked a C++ library that needs operator new (the C++ run time slipped in)"
elif grep -q 'needsRuntime.dll imports libstdc++-6.dll, which Windows does not have' "$work/cmake-needs-runtime.log" &&
    [ ! -f "$work/cmake-needs-runtime/build/needsRuntime.dll" ]; then
    pass "korvane_add_plugin refuses a C++ library that needs the C++ run time: it would import libstdc++-6.dll"
else
    fail "korvane_add_plugin on a library that needs operator new failed, but not for libstdc++-6.dll:"
    tail -n 20 "$work/cmake-needs-runtime.log" | sed 's/^/     | /'
fi

# The package's version is the contract's: asking for contract 2 finds nothing.
printf 'cmake_minimum_required(VERSION 3.20)\nproject(Version LANGUAGES C)\nfind_package(KorvanePlugin 2 REQUIRED)\n' \
    >"$work/cmake-version/CMakeLists.txt"
if cmake_project version; then
    fail "find_package(KorvanePlugin 2) was satisfied by a kit of contract 1"
elif grep -q 'version: 1' "$work/cmake-version.log"; then
    pass "find_package(KorvanePlugin 2) is refused: the package offers contract version 1"
else
    fail "find_package(KorvanePlugin 2) failed without naming version 1:"
    tail -n 20 "$work/cmake-version.log" | sed 's/^/     | /'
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
    pending "the press on the packaged Korvane.exe: no WindowDriver.exe in this build"
fi

echo "$failures failed"
[ "$failures" -eq 0 ]
