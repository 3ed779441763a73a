#!/usr/bin/env bash
# scripts/release.sh end to end with a throwaway code-signing certificate
# made here: the release verifies, a byte changed in the stamp block or
# elsewhere in the signed program breaks the signature, the stamp tool will
# not stamp a signed program, and a failure leaves no release behind.
# Usage: release-test.sh NATIVE_BUILD_DIR
set -uo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
native=${1:?the native build folder}
tool="$native/tools/zelvona-package"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() { # WHAT COMMAND...
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what"
        failures=$((failures + 1))
    fi
}
release() { # OUT [ARGS...]; the log in $work/log
    local out=$1
    shift
    ZELVONA_RELEASE_NATIVE_BUILD="$native" bash "$root/scripts/release.sh" --product "$work/product" \
        --server-installer "$work/server.exe" --out "$out" "$@" >"$work/log" 2>&1
}
no_remains() { # OUT: neither the release nor its work folder
    [ ! -e "$1" ] && [ -z "$(find "$(dirname "$1")" -maxdepth 1 -name ".$(basename "$1").partial.*")" ]
}
log_has() { grep -qF -- "$1" "$work/log"; }
fails() { ! "$@"; }
verifies() { osslsigncode verify -CAfile ca.pem -in "$1" >/dev/null 2>&1; }
flip_byte() { # FILE OFFSET: one bit of the byte there changed
    local old
    old=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
    printf "$(printf '\\%03o' $((old ^ 1)))" | dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
}

cd "$work" || exit 1
openssl req -x509 -newkey rsa:2048 -nodes -keyout key.pem -out ca.pem -days 2 \
    -subj "/CN=Zelvona release test/O=Zelvona" -addext "keyUsage=critical,digitalSignature" \
    -addext "extendedKeyUsage=codeSigning" >/dev/null 2>&1 || { echo "FAILED: openssl req"; exit 1; }
printf 'a password of the test\n' >password.txt
openssl pkcs12 -export -inkey key.pem -in ca.pem -out signer.pfx -passout file:password.txt ||
    { echo "FAILED: openssl pkcs12"; exit 1; }
while IFS=$'\t' read -r name _; do
    f=product/${name//\\//}
    mkdir -p "$(dirname "$f")" && head -c 20000 /dev/urandom >"$f"
done < <("$tool" files)
printf 'MZ the server installer stand-in' >server.exe

sign=(--pfx signer.pfx --password-file password.txt --ca-file ca.pem)
check "a signed release is made" release "$work/out" "${sign[@]}"
cat "$work/log"
for f in ZelvonaTelepito.exe Zelvona.daz Firebird.exe SHA256SUMS; do
    check "the release holds $f" test -s "out/$f"
done
check "SHA256SUMS matches the files" bash -c 'cd out && sha256sum --quiet -c SHA256SUMS'
check "Firebird.exe is the given installer" cmp -s server.exe out/Firebird.exe
check "the signature verifies" verifies out/ZelvonaTelepito.exe
osslsigncode verify -CAfile ca.pem -in out/ZelvonaTelepito.exe >verify.txt 2>&1
check "the signature names the product and its web address" \
    bash -c 'grep -q "Text description: Zelvona" verify.txt && grep -q "URL description: http://www.zelvona.hu/" verify.txt'
check "the digest is SHA-256" grep -q "Message digest algorithm  : SHA256" verify.txt
pins=$("$tool" verify out/ZelvonaTelepito.exe)
check "the setup pins the released package" \
    grep -q "^package *$(sha256sum <out/Zelvona.daz | cut -d' ' -f1)$" <<<"$pins"
check "the setup pins the released server installer" \
    grep -q "^server installer *$(sha256sum <out/Firebird.exe | cut -d' ' -f1)$" <<<"$pins"
check "the password is in no log" fails grep -qF 'a password of the test' "$work/log"

block=$(grep -obaF ZELVONA-PINS out/ZelvonaTelepito.exe | cut -d: -f1)
check "the signed setup holds one reserved block" test "$(wc -w <<<"$block")" -eq 1
size=$(stat -c %s out/ZelvonaTelepito.exe)
for at in $((block + 20)) $((block + 60)) $((size / 2)); do
    cp out/ZelvonaTelepito.exe changed.exe
    flip_byte changed.exe "$at"
    check "the byte at $at was changed" fails cmp -s changed.exe out/ZelvonaTelepito.exe
    check "a byte changed at $at breaks the signature" fails verifies changed.exe
done
cp out/ZelvonaTelepito.exe signed.exe
check "a signed setup is not stamped again" \
    fails "$tool" stamp signed.exe out/Zelvona.daz out/Firebird.exe 2>stamp.err
check "... saying that it is signed" grep -q "signed already" stamp.err
check "... and left as it was" cmp -s signed.exe out/ZelvonaTelepito.exe

# Failures name what failed and leave nothing behind.
printf 'not the password\n' >wrong.txt
check "a wrong password fails the release" \
    fails release "$work/bad1" --pfx signer.pfx --password-file wrong.txt
check "... saying that signing failed" log_has "osslsigncode could not sign the setup"
check "... and leaving no release" no_remains "$work/bad1"
openssl req -x509 -newkey rsa:2048 -nodes -keyout other.key -out other.pem -days 2 \
    -subj "/CN=Someone else" >/dev/null 2>&1
check "a signature the CA file does not vouch for fails the release" \
    fails release "$work/bad2" --pfx signer.pfx --password-file password.txt --ca-file other.pem
check "... saying that the signature does not verify" log_has "the signature does not verify"
check "... and leaving no release" no_remains "$work/bad2"
mv product/ssleay32.dll ssleay32.dll
check "a missing product file fails the release" fails release "$work/bad3"
check "... naming the file" log_has "the product file ssleay32.dll is missing"
check "... and leaving no release" no_remains "$work/bad3"
mv ssleay32.dll product/ssleay32.dll
check "a release is never made over another" fails release "$work/out"
check "... saying so" log_has "is not an empty folder"
check "... and the release there is untouched" bash -c 'cd out && sha256sum --quiet -c SHA256SUMS'
check "a password file without a certificate is refused" \
    fails release "$work/bad4" --password-file password.txt
check "... and leaves no release" no_remains "$work/bad4"

echo "$failures failed"
[ "$failures" -eq 0 ]
