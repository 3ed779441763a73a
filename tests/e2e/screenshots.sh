#!/usr/bin/env bash
# Takes the README's screenshots under Xvfb: builds the 64-bit twin's
# wizard_screenshots (in ZELVONA_SCREENS_BUILD, default build/wizard-screens),
# runs it in a fresh prefix and writes docs/screenshots/*.png. A picture that
# could not be taken or converted is named with the reason, and the exit
# status is 1.
set -euo pipefail
source "$(dirname "$0")/../../scripts/common.sh"
source "$ZELVONA_ROOT/scripts/wine-env.sh"
trap wine_cleanup EXIT

wine_ensure_packages || { log "the Windows toolchains or Wine could not be installed"; exit 1; }
ensure_packages "${SCREENSHOT_PACKAGES[@]}" || { log "ImageMagick could not be installed"; exit 1; }
dir="${ZELVONA_SCREENS_BUILD:-$ZELVONA_ROOT/build/wizard-screens}"
cmake -S "$ZELVONA_ROOT" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$(wine_toolchain win64)" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$dir" --target wizard_screenshots -j2 >/dev/null
xvfb_start
wine_prefix_new
shots=$(mktemp -d)
status=0
wine_run "$dir/tests/e2e/wizard_screenshots.exe" "$(wine_cmd winepath -w "$shots" 2>/dev/null)" || status=1
out="$ZELVONA_ROOT/docs/screenshots"
mkdir -p "$out"
screenshots_to_png "$shots" "$out" wizard-page1 wizard-page2 confirmation || status=1
rm -rf "$shots"
ls -l "$out"
exit $status
