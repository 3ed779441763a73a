#!/usr/bin/env bash
# Makes a release: the 32-bit setup program, its package and the database
# server's installer, side by side, the setup stamped with the SHA-256 of the
# other two and signed.
#
# Usage: release.sh --product DIR --server-installer FILE --out DIR
#                   [--pfx FILE --password-file FILE [--ca-file FILE]]
#                   [--timestamp URL] [--twin]
#
#   --product DIR           the product files, as the build mode takes them
#   --server-installer FILE the database server's installer, shipped as Firebird.exe
#   --out DIR               where the release goes: must not exist, or be empty
#   --pfx FILE              the code-signing certificate and key (PKCS#12)
#   --password-file FILE    its password, on the file's first line; read by
#                           osslsigncode itself, never put on a command line
#   --ca-file FILE          the certificates the signature is verified against
#                           (default: the system's); for a self-signed one
#   --timestamp URL         an RFC 3161 time-stamping service
#   --twin                  the 64-bit twin instead (tests and the demo only:
#                           the twin is never shipped)
#
# Out: ZelvonaTelepito.exe, Zelvona.daz, Firebird.exe and SHA256SUMS. The
# release is made in a folder beside --out and moved there only once the
# signature and the stamp verified: a failure leaves no half-made release,
# and says what failed and why. Without --pfx the setup is stamped but not
# signed, and the elevation prompt will name no publisher.
#
# Builds: the package tool in ZELVONA_RELEASE_NATIVE_BUILD (default
# build/native), the setup where scripts/wine-env.sh puts the Windows builds.
set -uo pipefail
source "$(dirname "$0")/common.sh"
source "$ZELVONA_ROOT/scripts/wine-env.sh"

fail() {
    log "release: $*"
    exit 1
}

product= server= out= pfx= password= ca= timestamp= build=win32
while [ $# -gt 0 ]; do
    case "$1" in
    --product | --server-installer | --out | --pfx | --password-file | --ca-file | --timestamp)
        [ $# -ge 2 ] && [ -n "$2" ] || fail "$1 needs a value"
        case "$1" in
        --product) product=$2 ;;
        --server-installer) server=$2 ;;
        --out) out=$2 ;;
        --pfx) pfx=$2 ;;
        --password-file) password=$2 ;;
        --ca-file) ca=$2 ;;
        --timestamp) timestamp=$2 ;;
        esac
        shift 2
        ;;
    --twin)
        build=win64
        shift
        ;;
    *) fail "unknown argument '$1' (see the head of scripts/release.sh)" ;;
    esac
done
[ -n "$product" ] || fail "--product DIR is missing"
[ -n "$server" ] || fail "--server-installer FILE is missing"
[ -n "$out" ] || fail "--out DIR is missing"
[ -d "$product" ] || fail "the product folder $product does not exist"
[ -f "$server" ] || fail "the server installer $server is not a file"
if [ -n "$pfx" ]; then
    [ -f "$pfx" ] || fail "the certificate $pfx is not a file"
    [ -n "$password" ] || fail "--pfx needs --password-file (the password never goes on a command line)"
    [ -f "$password" ] || fail "the password file $password is not a file"
elif [ -n "$password" ] || [ -n "$ca" ] || [ -n "$timestamp" ]; then
    fail "--password-file, --ca-file and --timestamp belong to signing, which needs --pfx"
fi
[ -z "$ca" ] || [ -f "$ca" ] || fail "the CA file $ca is not a file"
if [ -e "$out" ] && { [ ! -d "$out" ] || [ -n "$(ls -A "$out")" ]; }; then
    fail "$out exists and is not an empty folder: a release is never made over another"
fi
product=$(cd "$product" && pwd)
server=$(cd "$(dirname "$server")" && pwd)/$(basename "$server")

# The web address in the signature: the product's own, from its facts.
site=$(sed -n 's/^#define ZELVONA_WEB_SITE "\(.*\)"$/\1/p' "$ZELVONA_ROOT/product/ProductInfo.h")
[ -n "$site" ] || fail "the product's web address was not found in product/ProductInfo.h"
url="http://$site/"

packages=("${NATIVE_PACKAGES[@]}" g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix libz-mingw-w64-dev)
[ -n "$pfx" ] && packages+=(osslsigncode)
ensure_packages "${packages[@]}" || fail "the build tools could not be installed: ${packages[*]}"

native=${ZELVONA_RELEASE_NATIVE_BUILD:-$ZELVONA_ROOT/build/native}
log "building the package tool in $native"
cmake -S "$ZELVONA_ROOT" -B "$native" -DCMAKE_BUILD_TYPE=Release >/dev/null &&
    cmake --build "$native" --target zelvona-package -j2 >/dev/null ||
    fail "the package tool did not build (cmake --build $native --target zelvona-package)"
tool="$native/tools/zelvona-package"
dir=$(wine_build_dir "$build")
log "building the $build setup program (Release) in $dir"
cmake -S "$ZELVONA_ROOT" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$(wine_toolchain "$build")" \
    -DCMAKE_BUILD_TYPE=Release -DZELVONA_BUILD_TESTS=ON >/dev/null &&
    cmake --build "$dir" --target ZelvonaTelepito -j2 >/dev/null ||
    fail "the setup program did not build (cmake --build $dir --target ZelvonaTelepito)"

parent=$(dirname "$out")
mkdir -p "$parent" || fail "the folder $parent cannot be made"
work=$(mktemp -d "$parent/.$(basename "$out").partial.XXXXXX") ||
    fail "no work folder can be made in $parent"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/product" "$work/release" || fail "the work folder $work cannot be filled"

log "building the package from the product files of $product"
# The product table as the tool prints it: stored name, tab, target folder.
product_files=$("$tool" files) || fail "the package tool does not list the product files"
while IFS=$'\t' read -r name _; do
    f=${name//\\//}
    [ -f "$product/$f" ] || fail "the product file $f is missing from $product"
    mkdir -p "$work/product/$(dirname "$f")" &&
        cp "$product/$f" "$work/product/$f" || fail "the product file $f could not be copied"
done <<<"$product_files"
"$tool" build "$work/product" >&2 || fail "the package could not be built (zelvona-package build)"
"$tool" verify "$work/product/Zelvona.daz" >&2 || fail "the package built is not sound"

rel="$work/release"
cp "$dir/setup/ZelvonaTelepito.exe" "$rel/ZelvonaTelepito.exe" &&
    mv "$work/product/Zelvona.daz" "$rel/Zelvona.daz" &&
    cp "$server" "$rel/Firebird.exe" || fail "the three files could not be put together in $rel"

log "stamping the setup with the package and the server installer"
"$tool" stamp "$rel/ZelvonaTelepito.exe" "$rel/Zelvona.daz" "$rel/Firebird.exe" >&2 ||
    fail "the setup could not be stamped (zelvona-package stamp says why above)"

if [ -n "$pfx" ]; then
    log "signing the setup (SHA-256, \"Zelvona\", $url${timestamp:+, time-stamped by $timestamp})"
    stamp_args=()
    [ -n "$timestamp" ] && stamp_args=(-ts "$timestamp")
    osslsigncode sign -pkcs12 "$pfx" -readpass "$password" -h sha256 -n Zelvona -i "$url" \
        "${stamp_args[@]}" -in "$rel/ZelvonaTelepito.exe" -out "$work/signed.exe" >"$work/sign.log" 2>&1 ||
        fail "osslsigncode could not sign the setup: $(tail -n 3 "$work/sign.log" | tr '\n' ' ')"
    mv "$work/signed.exe" "$rel/ZelvonaTelepito.exe" || fail "the signed setup could not be moved"
    log "verifying the signature"
    verify_args=()
    [ -n "$ca" ] && verify_args=(-CAfile "$ca")
    osslsigncode verify "${verify_args[@]}" -in "$rel/ZelvonaTelepito.exe" >"$work/verify.log" 2>&1 ||
        fail "the signature does not verify: $(grep -iE 'fail|error|mismatch' "$work/verify.log" | head -n 3 | tr '\n' ' ')"
else
    log "no --pfx: the setup is NOT signed; the elevation prompt will show an unknown publisher"
fi

log "verifying the stamp"
pins=$("$tool" verify "$rel/ZelvonaTelepito.exe") || fail "the setup is not stamped: $pins"
pinned_package=$(awk '$1 == "package" { print $2 }' <<<"$pins")
pinned_server=$(awk '$1 == "server" { print $3 }' <<<"$pins")
[ "$pinned_package" = "$(sha256sum <"$rel/Zelvona.daz" | cut -d' ' -f1)" ] ||
    fail "the setup pins another package ($pinned_package) than Zelvona.daz"
[ "$pinned_server" = "$(sha256sum <"$rel/Firebird.exe" | cut -d' ' -f1)" ] ||
    fail "the setup pins another server installer ($pinned_server) than Firebird.exe"

(cd "$rel" && sha256sum ZelvonaTelepito.exe Zelvona.daz Firebird.exe >SHA256SUMS) ||
    fail "SHA256SUMS could not be written"
[ -d "$out" ] && { rmdir "$out" || fail "the empty folder $out could not be replaced"; }
mv "$rel" "$out" || fail "the release could not be moved to $out"
log "released into $out:"
(cd "$out" && cat SHA256SUMS) >&2
