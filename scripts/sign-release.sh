#!/bin/sh
# sign-release.sh FILE...
# Signs each Windows executable or library in place with an Authenticode signature (osslsigncode,
# Debian package osslsigncode). The release is signed this way when CPack makes it with
# KORVANE_SIGN_PKCS12 set (packaging/FinishRelease.cmake calls this script before it writes
# SHA256SUMS, so the sums are those of the signed files).
#
# The certificate and its password are settings of the machine that makes the release, never files
# of the repository (this script refuses any inside it):
#   KORVANE_SIGN_PKCS12          the code-signing certificate with its private key (.p12 / .pfx)
#   KORVANE_SIGN_PASSWORD_FILE   a file holding the certificate's password, or
#   KORVANE_SIGN_PASSWORD        the password itself (handed to osslsigncode through a private
#                                temporary file, never on its command line)
#   KORVANE_SIGN_TIMESTAMP_URL   optional: an RFC 3161 time-stamping server, so that the signature
#                                stays valid after the certificate expires
set -eu
: "${KORVANE_SIGN_PKCS12:?set KORVANE_SIGN_PKCS12 to the certificate (.p12/.pfx) to sign with}"
[ "$#" -gt 0 ] || { echo "usage: sign-release.sh FILE..." >&2; exit 2; }
command -v osslsigncode >/dev/null || { echo "osslsigncode is missing (apt-get install osslsigncode)" >&2; exit 2; }

repository=$(cd "$(dirname "$0")/.." && pwd -P)
# Refuses a secret that lies inside the repository, where it could be committed.
outside_repository() {
    path=$(cd "$(dirname "$1")" && pwd -P)/$(basename "$1")
    case "$path" in
    "$repository"/*)
        echo "$1 is inside the repository ($repository): keep certificates and passwords outside it" >&2
        exit 2
        ;;
    esac
}
[ -f "$KORVANE_SIGN_PKCS12" ] || { echo "no such certificate: $KORVANE_SIGN_PKCS12" >&2; exit 2; }
outside_repository "$KORVANE_SIGN_PKCS12"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT INT TERM
if [ -n "${KORVANE_SIGN_PASSWORD_FILE:-}" ]; then
    outside_repository "$KORVANE_SIGN_PASSWORD_FILE"
    password_file=$KORVANE_SIGN_PASSWORD_FILE
else
    : "${KORVANE_SIGN_PASSWORD:?set KORVANE_SIGN_PASSWORD_FILE (or KORVANE_SIGN_PASSWORD) to the certificate's password}"
    password_file=$scratch/password
    (umask 077 && printf '%s' "$KORVANE_SIGN_PASSWORD" >"$password_file")
fi

for file in "$@"; do
    signed=$scratch/signed
    rm -f "$signed"
    if [ -n "${KORVANE_SIGN_TIMESTAMP_URL:-}" ]; then
        osslsigncode sign -pkcs12 "$KORVANE_SIGN_PKCS12" -readpass "$password_file" -h sha256 -n Korvane \
            -ts "$KORVANE_SIGN_TIMESTAMP_URL" -in "$file" -out "$signed" >"$scratch/log" 2>&1 ||
            { cat "$scratch/log" >&2; exit 1; }
    else
        osslsigncode sign -pkcs12 "$KORVANE_SIGN_PKCS12" -readpass "$password_file" -h sha256 -n Korvane \
            -in "$file" -out "$signed" >"$scratch/log" 2>&1 ||
            { cat "$scratch/log" >&2; exit 1; }
    fi
    cat "$signed" >"$file"
    echo "signed: $file"
done
