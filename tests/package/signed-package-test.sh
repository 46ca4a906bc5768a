#!/bin/sh
# signed-package-test.sh BUILD WORK PACKAGE WINE_RUN
# Makes the release package the way a signed release is made, with a certificate given as settings:
# a throwaway self-signed code-signing certificate made in a temporary folder outside the
# repository, with its password in a file beside it. Then checks, in the unpacked package, that
# every .exe and .dll carries an Authenticode signature by that certificate, that SHA256SUMS holds
# the sums of the signed files, and that the signed checker still runs and passes the signed sample.
# Exit 77 (skipped) when osslsigncode or openssl is missing.
set -u
build=$1
work=$2
package=$3
wine_run=$4

for tool in osslsigncode openssl; do
    command -v "$tool" >/dev/null || { echo "SKIP: no $tool"; exit 77; }
done

failures=0
pass() { echo "ok   $1"; }
fail() {
    echo "FAIL $1"
    failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work/unpacked"
# The certificate lives outside the repository (and so outside the build folder in it), as it would on
# the machine that makes a release; it is removed however the test ends.
secrets=$(mktemp -d)
trap 'rm -rf "$secrets"' EXIT INT TERM
printf 'throwaway-%s' "$$" >"$secrets/password"
if ! (openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -subj "/CN=Korvane test signer" \
    -addext "extendedKeyUsage=codeSigning" -keyout "$secrets/key.pem" -out "$secrets/certificate.pem" &&
    openssl pkcs12 -export -inkey "$secrets/key.pem" -in "$secrets/certificate.pem" \
        -passout "file:$secrets/password" -out "$secrets/signer.p12") >"$work/openssl.log" 2>&1; then
    cat "$work/openssl.log"
    fail "making the throwaway certificate"
    exit 1
fi

if ! (cd "$build" && KORVANE_SIGN_PKCS12="$secrets/signer.p12" KORVANE_SIGN_PASSWORD_FILE="$secrets/password" \
    cpack -B "$work/out" >"$work/cpack.log" 2>&1); then
    cat "$work/cpack.log"
    fail "cpack with a certificate"
    exit 1
fi
pass "cpack made $package.zip with KORVANE_SIGN_PKCS12 and KORVANE_SIGN_PASSWORD_FILE set"
unzip -q "$work/out/$package.zip" -d "$work/unpacked" || { fail "unzip"; exit 1; }
root="$work/unpacked/$package"

signed=0
# The programs and the library beside them, and the samples in samples/.
for file in "$root"/*.exe "$root"/*.dll "$root"/samples/*.dll; do
    if osslsigncode verify -CAfile "$secrets/certificate.pem" -in "$file" >"$work/verify.log" 2>&1 &&
        grep -q 'Korvane test signer' "$work/verify.log"; then
        signed=$((signed + 1))
    else
        fail "$(basename "$file") carries no valid signature by the test certificate:"
        sed 's/^/     | /' "$work/verify.log"
    fi
done
[ "$signed" -ge 4 ] && pass "$signed executables and libraries carry a signature that osslsigncode verify accepts" ||
    fail "only $signed executables and libraries are signed"

if (cd "$root" && sha256sum --strict -c SHA256SUMS >"$work/sums.txt" 2>&1); then
    pass "SHA256SUMS holds the sums of the signed files"
else
    fail "sha256sum -c SHA256SUMS after signing:"
    grep -v ': OK$' "$work/sums.txt" | sed 's/^/     | /'
fi

(cd "$root" && sh "$wine_run" ./KorvaneCheck.exe --verbose mySampleLibrary.dll >"$work/check.txt" 2>&1)
code=$?
if [ "$code" -eq 0 ] && grep -q -F 'answer: 5 code units "1tidE"' "$work/check.txt"; then
    pass "the signed KorvaneCheck.exe passes the signed sample library"
else
    fail "the signed KorvaneCheck.exe on the signed sample: exit $code"
    head -n 30 "$work/check.txt" | sed 's/^/     | /'
fi

# A certificate inside the repository is refused before anything is signed.
repository=$(cd "$(dirname "$0")/../.." && pwd -P)
if KORVANE_SIGN_PKCS12="$repository/LICENSE" KORVANE_SIGN_PASSWORD_FILE="$secrets/password" \
    sh "$repository/scripts/sign-release.sh" "$root/Korvane.exe" >"$work/refused.log" 2>&1; then
    fail "sign-release.sh took a certificate from inside the repository"
elif grep -q 'inside the repository' "$work/refused.log"; then
    pass "sign-release.sh refuses a certificate inside the repository"
else
    fail "sign-release.sh failed on a certificate inside the repository, but not for that:"
    sed 's/^/     | /' "$work/refused.log"
fi

echo "$failures failed"
[ "$failures" -eq 0 ]
