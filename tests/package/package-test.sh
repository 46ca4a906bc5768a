#!/bin/sh
# package-test.sh SOURCE BUILD WORK PACKAGE WINE_RUN CC RUSTC [WINDOW_DRIVER]
# Makes the release package with cpack, unpacks it into an empty folder and uses it from there as its
# users would: checks that it holds exactly the files it should, that SHA256SUMS checks every one of
# them, runs the packaged KorvaneCheck.exe on the packaged libraries, builds libraries from the
# package alone (with the documents' own commands for each toolchain at hand: the CMake package with
# both toolchain files, GCC, Clang, rustc and Cargo both ways) and checks each with
# korvane_add_plugin_check through ctest, and presses the button of the packaged Korvane.exe with
# each (through WindowDriver.exe, when there is one). It also reads every path the shipped documents
# name, and runs the CI example's commands. RUSTC is the rustc with the x86_64-pc-windows-gnu target
# that built the Rust sample, or "-" for none.
set -u
source=$1
build=$2
work=$3
package=$4
wine_run=$5
cc=$6
rustc=$7
driver=${8:-}

failures=0
# A path as the packaged programs see it: the runner maps it (Wine's drive for the host's root, or the
# native path on Windows).
windows_path() { sh "$wine_run" --path "$1"; }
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
$package/samples/mySampleLibrary.dll
$package/samples/cppSampleLibrary.dll
$package/README-authors.md
$package/README.txt
$package/LICENSE
$package/THIRD-PARTY-NOTICES.txt
$package/SHA256SUMS
$package/docs/plugin-contract.md
$package/docs/korvane-check-windows.yml
$package/pluginkit/include/korvane_plugin.h
$package/pluginkit/include/korvane_plugin_cxx.h
$package/lib/cmake/KorvanePlugin/KorvanePluginConfig.cmake
$package/lib/cmake/KorvanePlugin/KorvanePluginConfigVersion.cmake
$package/lib/cmake/KorvanePlugin/KorvanePluginFunctions.cmake
$package/lib/cmake/KorvanePlugin/KorvanePluginCheck.cmake
$package/lib/cmake/KorvanePlugin/toolchain-mingw-common.cmake
$package/lib/cmake/KorvanePlugin/toolchain-mingw-gcc.cmake
$package/lib/cmake/KorvanePlugin/toolchain-mingw-clang.cmake
$package/samples/mySampleLibrary/mySampleLibrary.c
$package/samples/cpp/cppSampleLibrary.cpp
$package/samples/rust/rustSampleLibrary.rs
$package/samples/rust/Cargo.toml
$package/samples/rust/Cargo.lock
$package/samples/rust/.cargo/config.toml
FILES
# The Rust sample's library is built only where a rustc with the Windows target is.
[ "$rustc" != "-" ] && echo "$package/samples/rustSampleLibrary.dll" >>"$work/expected-files"
LC_ALL=C sort -o "$work/expected-files" "$work/expected-files"
if cmp -s "$work/files" "$work/expected-files"; then
    pass "the package holds exactly the expected files"
else
    fail "the package's files differ from the expected ones (< found, > expected):"
    diff "$work/files" "$work/expected-files"
fi
for pair in packaging/README-authors.md:README-authors.md LICENSE:LICENSE docs/plugin-contract.md:docs/plugin-contract.md \
    packaging/korvane-check-windows.yml:docs/korvane-check-windows.yml \
    pluginkit/cmake/toolchain-mingw-common.cmake:lib/cmake/KorvanePlugin/toolchain-mingw-common.cmake \
    pluginkit/cmake/toolchain-mingw-gcc.cmake:lib/cmake/KorvanePlugin/toolchain-mingw-gcc.cmake \
    pluginkit/cmake/toolchain-mingw-clang.cmake:lib/cmake/KorvanePlugin/toolchain-mingw-clang.cmake \
    samples/rust/Cargo.toml:samples/rust/Cargo.toml samples/rust/.cargo/config.toml:samples/rust/.cargo/config.toml \
    pluginkit/include/korvane_plugin.h:pluginkit/include/korvane_plugin.h \
    pluginkit/include/korvane_plugin_cxx.h:pluginkit/include/korvane_plugin_cxx.h \
    samples/rust/Cargo.lock:samples/rust/Cargo.lock \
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
cmp -s "$root/mySampleLibrary.dll" "$root/samples/mySampleLibrary.dll" ||
    fail "mySampleLibrary.dll beside Korvane.exe differs from samples/mySampleLibrary.dll, the one to go back to"

# Every path the shipped documents name is in the package.
python=python3
[ -x /usr/bin/python3 ] && python=/usr/bin/python3 # Debian's, with python3-yaml
if "$python" "$source/tests/docs/doc_paths.py" "$root" README.txt README-authors.md docs/plugin-contract.md \
    docs/korvane-check-windows.yml >"$work/doc-paths.txt" 2>&1; then
    pass "every path named in README.txt, README-authors.md, docs/plugin-contract.md and the CI example is in the package ($(grep -c '^found' "$work/doc-paths.txt") named)"
else
    fail "paths named in the package's documents that the package does not have:"
    grep -v '^found' "$work/doc-paths.txt" | sed 's/^/     | /'
fi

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
    'mySampleLibrary.dll must be in the same folder as Korvane.exe' 'Windows protected' 'More info' 'Run anyway' \
    'The original stays in samples'; do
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
    (cd "$root" && sh "$wine_run" ./KorvaneCheck.exe --verbose "$2" >"$work/check-$1.txt" 2>&1)
    code=$?
    if [ "$code" -eq 0 ] && grep -q -F -- "$3" "$work/check-$1.txt" && ! grep -q '^ *FAIL' "$work/check-$1.txt"; then
        pass "KorvaneCheck.exe $2: exit 0 with: $3"
    else
        fail "KorvaneCheck.exe $2: expected exit 0 with: $3; found exit $code:"
        head -n 40 "$work/check-$1.txt" | sed 's/^/     | /'
    fi
}
check sample mySampleLibrary.dll 'answer: 5 code units "1tidE"'
check cpp-sample samples/cppSampleLibrary.dll 'answer: 5 code units "eDIT1"'
[ "$rustc" != "-" ] && check rust-sample samples/rustSampleLibrary.dll 'answer: 24 code units ""Edit1" has 5 characters"'

# --- libraries built from the package alone, with the commands of docs/plugin-contract.md ----
built="$work/built"
page="$root/docs/plugin-contract.md"
sed -n '/<!-- minimal-library/,$p' "$page" | sed -n '/^```c$/,/^```$/p' | sed '1d;$d' >"$built/hello.c"
if (cd "$root" && "$cc" -O2 -shared -static-libgcc -I pluginkit/include "$built/hello.c" -o "$built/hello.dll" &&
    "$cc" -O2 -shared -static-libgcc -I pluginkit/include samples/mySampleLibrary/mySampleLibrary.c \
        -o "$built/c-sample.dll") >"$work/compile.log" 2>&1; then
    pass "the minimal library and the C sample build from the package"
    check hello "$(windows_path "$built/hello.dll")" 'answer: 13 code units "Hello, Edit1!"'
    check built-c-sample "$(windows_path "$built/c-sample.dll")" 'answer: 5 code units "1tidE"'
else
    fail "building from the package:"
    sed 's/^/     | /' "$work/compile.log"
fi

# --- the documents' commands, each library checked through ctest and pressed in Korvane.exe -----
authors="$root/README-authors.md"
gcc_toolchain="$root/lib/cmake/KorvanePlugin/toolchain-mingw-gcc.cmake"
clang_toolchain="$root/lib/cmake/KorvanePlugin/toolchain-mingw-clang.cmake"
export KORVANE="$root"

# block DOCUMENT MARK: the first fenced block after the line "<!-- MARK", as a reader copies it (a block
# inside a list item loses the item's indent).
block() {
    sed -n "/<!-- $2/,\$p" "$1" | sed -n '/^ *```[a-z]*$/,/^ *```$/{p;/^ *```$/q}' | sed '1d;$d' | sed 's/^  //'
}

# press NAME LIBRARY EXPECTED: as README.txt says, copies LIBRARY beside the packaged Korvane.exe as
# mySampleLibrary.dll and presses the button with "Edit1"; then copies samples/mySampleLibrary.dll back.
press() {
    if [ -z "$driver" ]; then
        pending "pressing Korvane.exe with $1: no WindowDriver.exe in this build"
        return
    fi
    cp "$2" "$root/mySampleLibrary.dll"
    log="$work/press-$(echo "$1" | tr ' /' '--').txt"
    if sh "$wine_run" "$driver" press "$root" Edit1 "$3" >"$log" 2>&1; then
        pass "the packaged Korvane.exe with $1 beside it as mySampleLibrary.dll answers \"$3\" to \"Edit1\""
    else
        fail "pressing the packaged Korvane.exe with $1 as mySampleLibrary.dll:"
        sed 's/^/     | /' "$log"
    fi
    cp "$root/samples/mySampleLibrary.dll" "$root/mySampleLibrary.dll"
}

# ctest_passed NAME BUILD TARGET: ctest's korvane_add_plugin_check test ran (TARGET.KorvaneCheck) and
# its JUnit report in BUILD says every check held.
ctest_passed() {
    report="$2/korvane-check-$3.xml"
    if grep -q "$3.KorvaneCheck .*Passed" "$work/$1.log" && [ -f "$report" ] &&
        grep -q '<testsuites name="KorvaneCheck" tests="[1-9][0-9]*" failures="0" errors="0"' "$report"; then
        pass "$1: ctest ran KorvaneCheck.exe on $3.dll (korvane_add_plugin_check): passed, $(grep -o 'tests="[0-9]*"' "$report" | head -n 1) in $(basename "$report")"
        return 0
    fi
    fail "$1: korvane_add_plugin_check's test of $3 did not pass with a JUnit report in $2:"
    tail -n 30 "$work/$1.log" | sed 's/^/     | /'
    return 1
}

# The minimal library, built with CMake and each toolchain file (README-authors.md's lines as written).
block "$authors" cmake-project >"$work/authors-CMakeLists.txt"
block "$authors" build-and-check >"$work/authors-build-and-check.sh"
for compiler in gcc clang; do
    name=cmake-$compiler
    if [ "$compiler" = clang ] && ! { command -v clang && command -v ld.lld; } >/dev/null; then
        pending "$name: no clang and ld.lld on this machine"
        continue
    fi
    dir="$work/$name"
    mkdir -p "$dir" && cp "$work/authors-CMakeLists.txt" "$dir/CMakeLists.txt" && cp "$built/hello.c" "$dir/"
    block "$authors" "configure: $compiler" >"$dir/configure.sh"
    if (cd "$dir" && sh -e configure.sh && sh -e "$work/authors-build-and-check.sh") >"$work/$name.log" 2>&1 &&
        [ -f "$dir/build/hello.dll" ]; then
        pass "$name: README-authors.md's configure line, build and ctest: $(cat "$dir/configure.sh")"
        ctest_passed "$name" "$dir/build" hello && press "$name hello.dll" "$dir/build/hello.dll" 'Hello, Edit1!'
    else
        fail "$name: README-authors.md's commands:"
        sed 's/^/     | /' "$dir/configure.sh" "$work/$name.log"
    fi
done

# ctest_prebuilt NAME DLL: a CMake project that checks a library built elsewhere (by rustc or Cargo)
# with korvane_add_plugin_check, as an IMPORTED target.
ctest_prebuilt() {
    dir="$work/ctest-$1"
    mkdir -p "$dir"
    cat >"$dir/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(Prebuilt LANGUAGES NONE)
enable_testing()
find_package(KorvanePlugin 1 REQUIRED)
add_library(prebuilt MODULE IMPORTED)
set_target_properties(prebuilt PROPERTIES IMPORTED_LOCATION "$2")
korvane_add_plugin_check(prebuilt)
CMAKE
    (cmake -S "$dir" -B "$dir/build" -DCMAKE_TOOLCHAIN_FILE="$gcc_toolchain" -DCMAKE_PREFIX_PATH="$root" &&
        ctest --test-dir "$dir/build" --output-on-failure) >"$work/ctest-$1.log" 2>&1
    ctest_passed "ctest-$1" "$dir/build" prebuilt
}

# doc_build DOCUMENT MARK DIR OUTPUT: runs the document's block in DIR, a copy of the package's sources
# with hello.c beside them; OUTPUT is the library it makes, relative to DIR.
doc_build() {
    dir="$work/$(basename "$1" .md)-${2#build: }"
    rm -rf "$dir" && mkdir -p "$dir" && cp -R "$root/pluginkit" "$root/samples" "$built/hello.c" "$dir/"
    rm -f "$dir"/samples/*.dll
    block "$1" "$2 -->" >"$dir/build.sh"
    if [ ! -s "$dir/build.sh" ]; then
        fail "$(basename "$1") has no command under <!-- $2 -->"
        return 1
    fi
    run_in=$dir
    case "$2" in *cargo*) run_in=$dir/samples/rust ;; esac
    if (cd "$run_in" && sh -e "$dir/build.sh") >"$dir/build.log" 2>&1 && [ -f "$run_in/$3" ]; then
        pass "$(basename "$1")'s <!-- $2 --> builds $3: $(tr -s ' \\\n' ' ' <"$dir/build.sh")"
        sh "$source/tests/check-imports.sh" x86_64-w64-mingw32-objdump "$run_in/$3" >"$dir/imports.log" 2>&1 ||
            { fail "$3 built by <!-- $2 --> imports more than system DLLs:"; sed 's/^/     | /' "$dir/imports.log"; }
        library="$run_in/$3"
        return 0
    fi
    fail "$(basename "$1")'s <!-- $2 -->:"
    sed 's/^/     | /' "$dir/build.sh" "$dir/build.log"
    return 1
}

for document in "$page" "$authors"; do
    doc_build "$document" "build: gcc" hello.dll &&
        check "$(basename "$document" .md)-gcc" "$(windows_path "$library")" 'answer: 13 code units "Hello, Edit1!"'
done
# The C++ sample by the page's commands: std::wstring, std::map and an exception of its own, its C++
# run time linked in statically.
cpp_answer='answer: 17 code units "zAŻÓŁĆ GĘŚLĄ JAŹŃ"'
doc_build "$page" "build: gcc-cpp" cppSampleLibrary.dll && check page-gcc-cpp "$(windows_path "$library")" "$cpp_answer"
doc_build "$authors" "build: gcc-cpp" cppSampleLibrary.dll &&
    check authors-gcc-cpp "$(windows_path "$library")" "$cpp_answer"
if command -v clang >/dev/null && command -v ld.lld >/dev/null; then
    doc_build "$page" "build: clang" hello.dll && check page-clang "$(windows_path "$library")" 'answer: 13 code units "Hello, Edit1!"'
    doc_build "$page" "build: clang-cpp" cppSampleLibrary.dll &&
        check page-clang-cpp "$(windows_path "$library")" "$cpp_answer"
    # The Microsoft ABI: the header as C and as C++ for x86_64-pc-windows-msvc, and hello.c built for it.
    for language in c c++; do
        if clang -x "$language" --target=x86_64-pc-windows-msvc -fgnuc-version=4.2.1 -fsyntax-only -Wall -Wextra \
            -Werror -isystem /usr/x86_64-w64-mingw32/include -I "$root/pluginkit/include" "$built/hello.c" \
            >"$work/msvc-$language.log" 2>&1; then
            pass "korvane_plugin.h compiles as $language for x86_64-pc-windows-msvc, with no warning"
        else
            fail "korvane_plugin.h as $language for x86_64-pc-windows-msvc:"
            sed 's/^/     | /' "$work/msvc-$language.log"
        fi
    done
    if doc_build "$page" "build: clang-msvc" hello.dll; then
        check page-clang-msvc "$(windows_path "$library")" 'answer: 13 code units "Hello, Edit1!"'
        press "the Microsoft ABI's hello.dll" "$library" 'Hello, Edit1!'
    fi
else
    pending "the page's clang commands: no clang and ld.lld on this machine"
fi

# Rust both ways: the rustc first on PATH (rustup's, once the target is added; or Debian's where it is
# the only one) with plain "rustc" and "cargo", and Debian's by its full paths.
has_windows_target() {
    libdir=$("$1" --target x86_64-pc-windows-gnu --print target-libdir 2>/dev/null) &&
        ls "$libdir"/libstd-*.rlib >/dev/null 2>&1
}
rust_answer='"Edit1" has 5 characters'
rust_way() { # NAME MARK OUTPUT
    if doc_build "$page" "$2" "$3"; then
        check "$1" "$(windows_path "$library")" "answer: 24 code units \"$rust_answer\""
        ctest_prebuilt "$1" "$library" && press "$1 rustSampleLibrary.dll" "$library" "$rust_answer"
    fi
}
cargo_output=target/x86_64-pc-windows-gnu/release/rustSampleLibrary.dll
if command -v rustc >/dev/null && has_windows_target rustc; then
    rust_way rustc "build: rust" rustSampleLibrary.dll
    if command -v cargo >/dev/null; then
        rust_way cargo "build: cargo" "$cargo_output"
    else
        pending "the page's cargo command: no cargo on PATH"
    fi
else
    pending "the page's plain rustc and cargo commands: $(command -v rustc || echo 'no rustc') has no x86_64-pc-windows-gnu target (rustup target add x86_64-pc-windows-gnu)"
fi
if has_windows_target /usr/bin/rustc; then
    rust_way rustc-debian "build: rust-debian" rustSampleLibrary.dll
    if [ -x /usr/bin/cargo ]; then
        rust_way cargo-debian "build: cargo-debian" "$cargo_output"
    else
        pending "the page's Debian cargo command: no /usr/bin/cargo (apt-get install cargo)"
    fi
else
    pending "the page's Debian rustc and cargo commands: no /usr/bin/rustc with libstd-rust-dev-windows"
fi
# A cargo that comes first on PATH and is not Debian's (rustup's) runs in the sample's folder first, as a
# reader might: whatever it makes of it, Debian's cargo must build there afterwards with the shipped lock
# file unchanged.
if [ -x /usr/bin/cargo ] && has_windows_target /usr/bin/rustc; then
    lock_dir="$work/cargo-both"
    rm -rf "$lock_dir" && cp -R "$root/samples/rust" "$lock_dir"
    first=$(command -v cargo)
    [ "$first" != /usr/bin/cargo ] && (cd "$lock_dir" && cargo build --target x86_64-pc-windows-gnu --release) \
        >"$work/cargo-first.log" 2>&1
    if (cd "$lock_dir" && RUSTC=/usr/bin/rustc /usr/bin/cargo build --target x86_64-pc-windows-gnu --release) \
        >"$work/cargo-both.log" 2>&1 && cmp -s "$lock_dir/Cargo.lock" "$root/samples/rust/Cargo.lock"; then
        pass "Debian's cargo builds the sample after $first did, and the shipped Cargo.lock is unchanged"
    else
        fail "Debian's cargo after $first, or the lock file changed:"
        sed 's/^/     | /' "$work/cargo-both.log"
        diff "$lock_dir/Cargo.lock" "$root/samples/rust/Cargo.lock" | sed 's/^/     | /'
    fi
fi
[ "$rustc" != "-" ] && press "samples/rustSampleLibrary.dll" "$root/samples/rustSampleLibrary.dll" "$rust_answer"
press "samples/cppSampleLibrary.dll" "$root/samples/cppSampleLibrary.dll" eDIT1

# --- the CMake package: find_package(KorvanePlugin) and korvane_add_plugin -------------------
# cmake_project NAME: configures and builds $work/cmake-NAME (its CMakeLists.txt already written)
# against the unpacked package with its GCC toolchain file, and runs its tests.
cmake_project() {
    (cmake -S "$work/cmake-$1" -B "$work/cmake-$1/build" -DCMAKE_TOOLCHAIN_FILE="$gcc_toolchain" \
        -DCMAKE_PREFIX_PATH="$root" -DCMAKE_BUILD_TYPE=Release &&
        cmake --build "$work/cmake-$1/build" && ctest --test-dir "$work/cmake-$1/build" --output-on-failure) \
        >"$work/cmake-$1.log" 2>&1
}
mkdir -p "$work/cmake-hello" "$work/cmake-version"
block "$page" cmake-package >"$work/cmake-hello/CMakeLists.txt"
cp "$built/hello.c" "$work/cmake-hello/"
if cmake_project hello && [ -f "$work/cmake-hello/build/hello.dll" ] &&
    grep -q -F 'hello.dll: exports GetMyText, imports only system DLLs' "$work/cmake-hello.log"; then
    pass "the page's CMakeLists.txt builds hello.dll with find_package(KorvanePlugin) and korvane_add_plugin"
    ctest_passed cmake-hello "$work/cmake-hello/build" hello
else
    fail "building the page's CMakeLists.txt against the package (expected hello.dll, checked after linking):"
    sed 's/^/     | /' "$work/cmake-hello/CMakeLists.txt" "$work/cmake-hello.log"
fi

# C++ through the package with each toolchain file: the packaged C++ sample, and a library that throws
# and catches an exception of its own in every call, both with std::wstring and the C++ run time linked
# statically by korvane_add_plugin, each checked by ctest's KorvaneCheck (its leak series: 200 loads).
cat >"$work/Thrower.cpp" <<'CPP'
#include <korvane_plugin_cxx.h>
#include <stdexcept>
#include <string>
#include <vector>
namespace
{
struct Refused : std::runtime_error
{
    Refused() : std::runtime_error("refused") {}
};
std::wstring Checked(const std::wstring&)
{
    throw Refused();
}
} // namespace
KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    std::vector<std::wstring> parts{text, L"!"};
    try
    {
        parts.front() = Checked(parts.front());
    }
    catch (const Refused& refused)
    {
        parts.back() = std::wstring(L" ") + static_cast<wchar_t>(refused.what()[0]);
    }
    const std::wstring answer = parts.front() + parts.back();
    return KorvaneMakeAnswer(answer.c_str(), answer.size());
}
CPP
for compiler in gcc clang; do
    name=cpp-$compiler
    if [ "$compiler" = clang ] && ! { command -v clang && command -v ld.lld; } >/dev/null; then
        pending "$name: no clang and ld.lld on this machine"
        continue
    fi
    mkdir -p "$work/cmake-$name"
    cp "$work/Thrower.cpp" "$work/cmake-$name/"
    cat >"$work/cmake-$name/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(CppLibraries LANGUAGES C CXX)
enable_testing()
find_package(KorvanePlugin 1 REQUIRED)
korvane_add_plugin(cppSample "$root/samples/cpp/cppSampleLibrary.cpp")
korvane_add_plugin_check(cppSample)
korvane_add_plugin(thrower Thrower.cpp)
korvane_add_plugin_check(thrower)
CMAKE
    if (cmake -S "$work/cmake-$name" -B "$work/cmake-$name/build" -DCMAKE_TOOLCHAIN_FILE="$root/lib/cmake/KorvanePlugin/toolchain-mingw-$compiler.cmake" \
        -DCMAKE_PREFIX_PATH="$root" && cmake --build "$work/cmake-$name/build" &&
        ctest --test-dir "$work/cmake-$name/build" --output-on-failure) >"$work/cmake-$name.log" 2>&1; then
        pass "$name: korvane_add_plugin builds the C++ sample and a library that throws in every call, with toolchain-mingw-$compiler.cmake"
    else
        fail "$name: korvane_add_plugin with C++ libraries and toolchain-mingw-$compiler.cmake:"
        tail -n 30 "$work/cmake-$name.log" | sed 's/^/     | /'
    fi
    ctest_passed "cmake-$name" "$work/cmake-$name/build" cppSample
    ctest_passed "cmake-$name" "$work/cmake-$name/build" thrower &&
        press "$name thrower.dll" "$work/cmake-$name/build/thrower.dll" 'Edit1 r'
done

# Without korvane_plugin_cxx.h the same static C++ run time keeps its pool at every unload, and
# KorvaneCheck's leak check fails the library.
mkdir -p "$work/cmake-static-runtime"
cat >"$work/cmake-static-runtime/NeedsRuntime.cpp" <<'CPP'
#include <korvane_plugin.h>
#include <string>
KORVANE_PLUGIN_EXPORT wchar_t* GetMyText(const wchar_t* text)
{
    const std::wstring copy(text);
    return KorvaneMakeAnswer(copy.c_str(), copy.size());
}
CPP
cat >"$work/cmake-static-runtime/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(NeedsRuntime LANGUAGES C CXX)
enable_testing()
find_package(KorvanePlugin 1 REQUIRED)
korvane_add_plugin(needsRuntime NeedsRuntime.cpp)
korvane_add_plugin_check(needsRuntime)
CMAKE
report="$work/cmake-static-runtime/build/korvane-check-needsRuntime.xml"
if cmake_project static-runtime; then
    fail "a library with a static C++ run time and without korvane_plugin_cxx.h passed KorvaneCheck"
elif [ -f "$work/cmake-static-runtime/build/needsRuntime.dll" ] && [ -f "$report" ] &&
    grep -A1 'name="no-memory-leak' "$report" | grep -q '<failure'; then
    pass "a static C++ run time without korvane_plugin_cxx.h links, and ctest's KorvaneCheck fails its leak check"
else
    fail "a static C++ run time without korvane_plugin_cxx.h: expected it to link and fail KorvaneCheck's memory leak check:"
    tail -n 30 "$work/cmake-static-runtime.log" | sed 's/^/     | /'
    [ -f "$report" ] && grep -i -A2 'leak' "$report" | head -n 12 | sed 's/^/     | /'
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

# --- the CI example: read as YAML, its commands run as they stand ----------------------------
# The workflow runs its steps in bash on the Windows runner; here the same lines run in bash with the
# package's GCC toolchain file given through CMake's CMAKE_TOOLCHAIN_FILE environment variable, in a
# library's repository laid out as the workflow's comment asks.
ci="$work/ci"
mkdir -p "$ci/repository"
if "$python" "$source/tests/package/workflow-steps.py" "$root/docs/korvane-check-windows.yml" "$package" \
    >"$ci/steps.sh" 2>"$ci/read.log"; then
    pass "docs/korvane-check-windows.yml reads as a workflow for a Windows runner: $(grep -c '^# step' "$ci/steps.sh") steps"
    cp "$work/authors-CMakeLists.txt" "$ci/repository/CMakeLists.txt"
    cp "$built/hello.c" "$ci/repository/"
    cp -R "$root" "$ci/repository/$package"
    if (cd "$ci/repository" && CMAKE_TOOLCHAIN_FILE="$PWD/$package/lib/cmake/KorvanePlugin/toolchain-mingw-gcc.cmake" \
        bash -e "$ci/steps.sh") >"$work/ci.log" 2>&1; then
        pass "the CI example's commands run as written (Linux: CMAKE_TOOLCHAIN_FILE set to the GCC toolchain file)"
        ctest_passed ci "$ci/repository/build" hello
        artifact=$(sed -n 's/^# artifact: //p' "$ci/steps.sh")
        # shellcheck disable=SC2086 # the artifact is a glob
        (cd "$ci/repository" && ls $artifact) >/dev/null 2>&1 && pass "the CI example's artifact $artifact matches the report" ||
            fail "the CI example uploads $artifact, which matches nothing after the run"
    else
        fail "the CI example's commands:"
        sed 's/^/     | /' "$ci/steps.sh" "$work/ci.log"
    fi
else
    fail "docs/korvane-check-windows.yml:"
    sed 's/^/     | /' "$ci/read.log"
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
