#!/usr/bin/env bash
# Demonstrates the package tool on sample product files: build, list, verify, extract.
# Usage: demo-package.sh [WORKDIR]   (default: out/demo in the repository)
set -euo pipefail
source "$(dirname "$0")/common.sh"
build_native >/dev/null
tool="$ZELVONA_ROOT/build/native/tools/zelvona-package"
work=${1:-$ZELVONA_ROOT/out/demo}
rm -rf "$work"
mkdir -p "$work/product/data" "$work/installed/data"

log "generating six sample product files in $work/product"
cd "$work/product"
head -c 3000000 /dev/urandom | base64 -w 76 >data/Zelvona.fdb # a 4 MB stand-in database
head -c 1500000 /dev/urandom >Zelvona.exe
printf '[Zelvona]\r\nAdatbazis=data\\Zelvona.fdb\r\n' >Zelvona.ini
head -c 400000 /dev/urandom >ZelvonaEltavolito.exe
head -c 900000 /dev/urandom >libeay32.dll
head -c 200000 /dev/urandom >ssleay32.dll
ls -l data/Zelvona.fdb Zelvona.exe Zelvona.ini ZelvonaEltavolito.exe libeay32.dll ssleay32.dll

log "zelvona-package build $work/product"
"$tool" build "$work/product"
log "zelvona-package list Zelvona.daz  (stored name, size, chunks)"
"$tool" list Zelvona.daz
log "zelvona-package verify Zelvona.daz"
"$tool" verify Zelvona.daz
log "extracting each file into $work/installed"
while IFS=$'\t' read -r name _ _; do
    "$tool" extract Zelvona.daz "$name" "$work/installed"
done < <("$tool" list Zelvona.daz)
log "comparing the extracted files with the originals"
for f in data/Zelvona.fdb Zelvona.exe Zelvona.ini ZelvonaEltavolito.exe libeay32.dll ssleay32.dll; do
    cmp "$f" "$work/installed/$f" && echo "identical: $f"
done
