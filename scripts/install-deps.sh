#!/bin/sh
# Installs, from Debian's packages, whatever the build, the tests and the run script need and this
# machine lacks. Safe to run again: it does nothing when everything is there.
set -eu
packages="cmake make g++-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-win32 binutils-mingw-w64-x86-64 clang lld llvm
          clang-format clang-tidy nodejs
          wine wine64 googletest xvfb xauth xdotool imagemagick python3 gnuplot-nox zip unzip fonts-wine git
          rustc libstd-rust-dev-windows cargo python3-yaml osslsigncode openssl"
missing=""
for p in $packages; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
# The workflow validator of the test run, from the npm registry, at the versions of its lock file.
workflows="$(dirname "$0")/../tests/workflows"
if [ ! -x "$workflows/node_modules/.bin/action-validator" ]; then
    echo "Installing the workflow validator (npm ci in tests/workflows)"
    npm ci --prefix "$workflows" --no-audit --no-fund >/dev/null
fi
