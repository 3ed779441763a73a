#!/usr/bin/env bash
# Demonstrates the package tool on sample product files: build, list, verify, extract.
# Usage: demo-package.sh [WORKDIR]   (default: out/demo in the repository)
set -euo pipefail
source "$(dirname "$0")/common.sh"
build_native >/dev/null
tool="$ZELVONA_ROOT/build/native/tools/zelvona-package"
work=${1:-$ZELVONA_ROOT/out/demo}
rm -rf "$work"
mkdir -p "$work/product" "$work/installed"

log "generating a sample of each product file ($(basename "$tool") files) in $work/product"
write_sample_product "$tool" "$work/product"
mapfile -t files < <("$tool" files | cut -f1 | tr '\\' /)
cd "$work/product"
ls -l "${files[@]}"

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
for f in "${files[@]}"; do
    cmp "$f" "$work/installed/$f" && echo "identical: $f"
done
