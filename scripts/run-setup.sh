#!/usr/bin/env bash
# Runs the real setup program under Wine, in a fresh prefix, on a package
# built from generated sample product files.
#
# With DISPLAY set, the wizard opens on that display for a person to click
# through; otherwise (or with ZELVONA_RUN_HEADLESS=1) it runs on Xvfb and is
# driven through a complete install with both components. Either way the
# installed folders and files, the registry values and the shortcuts are
# printed afterwards; headless runs save screenshots of each page, of the
# progress display and of the final box as PNG, and a picture that could not
# be taken or converted is named with the reason and fails the run.
#
# The database server installer is a stand-in that records its command line
# (and takes two seconds, as a real installer takes its time); so is the
# access-control tool. The package's "Zelvona.exe" is the same stand-in, so
# the start of the installed program shows in the record too.
#
# Builds: the package tool in ZELVONA_RUN_NATIVE_BUILD (default build/native),
# the Windows programs where scripts/wine-env.sh puts them.
# Output: out/run/ (the release as scripts/release.sh makes it, in telepito/,
# signed with a throwaway certificate; screenshots, the record).
# Which build runs: the 32-bit program where this machine runs 32-bit code,
# else the 64-bit twin; ZELVONA_WIN_BUILD=win64 builds and runs only the twin.
set -uo pipefail
source "$(dirname "$0")/common.sh"
source "$ZELVONA_ROOT/scripts/wine-env.sh"
certs=$(mktemp -d)
trap 'wine_cleanup; rm -rf "$certs"' EXIT
trap 'wine_cleanup; rm -rf "$certs"; exit 130' INT TERM

out="$ZELVONA_ROOT/out/run"

wine_ensure_packages || { log "the Windows toolchains or Wine could not be installed"; exit 1; }
ensure_packages "${SCREENSHOT_PACKAGES[@]}" || { log "ImageMagick, for the screenshots, could not be installed"; exit 1; }
ensure_packages openssl osslsigncode || { log "openssl and osslsigncode, for the release, could not be installed"; exit 1; }
native=${ZELVONA_RUN_NATIVE_BUILD:-$ZELVONA_ROOT/build/native}
log "building the package tool in $native"
ensure_packages "${NATIVE_PACKAGES[@]}" >/dev/null &&
    cmake -S "$ZELVONA_ROOT" -B "$native" -DCMAKE_BUILD_TYPE=Release >/dev/null &&
    cmake --build "$native" --target zelvona-package -j2 >/dev/null ||
    { log "the package tool did not build"; exit 1; }
for build in win32 win64; do
    case "${ZELVONA_WIN_BUILD:-all}" in all | "$build") ;; *) continue ;; esac
    log "building $build in $(wine_build_dir "$build")"
    wine_build "$build" >/dev/null || { log "the $build build failed"; exit 1; }
done
build=$(wine_selected_builds | head -n 1)
[ -n "$build" ] || { log "no Windows build can run here"; exit 1; }
dir=$(wine_build_dir "$build")
log "running the $build build ($dir)"

rm -rf "$out"
mkdir -p "$out/product" "$out/screens"
log "generating a sample of each product file (zelvona-package files)"
# The product table: stored name and target folder (program or data), one per line.
product_files=$("$native/tools/zelvona-package" files) &&
    write_sample_product "$native/tools/zelvona-package" "$out/product" &&
    cp "$dir/tests/windows/zelvona_test_recorder.exe" "$out/product/Zelvona.exe" ||
    { log "the sample product files could not be written"; exit 1; }

# Shipped as a release ships (scripts/release.sh): the setup program stamped
# with its package and the server's installer, and signed, here with a
# throwaway self-signed certificate made for this run only. The twin, never
# shipped, goes through the same command when it is the build that runs.
log "making the release with a throwaway code-signing certificate"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$certs/key.pem" -out "$certs/ca.pem" -days 2 \
    -subj "/CN=Zelvona (demo)/O=Zelvona" -addext "keyUsage=critical,digitalSignature" \
    -addext "extendedKeyUsage=codeSigning" >/dev/null 2>&1 &&
    head -c 24 /dev/urandom | base64 >"$certs/password" &&
    openssl pkcs12 -export -inkey "$certs/key.pem" -in "$certs/ca.pem" -out "$certs/signer.pfx" \
        -passout file:"$certs/password" ||
    { log "the throwaway certificate could not be made (openssl)"; exit 1; }
twin=()
[ "$build" = win64 ] && twin=(--twin)
ZELVONA_RELEASE_NATIVE_BUILD="$native" bash "$ZELVONA_ROOT/scripts/release.sh" \
    --product "$out/product" --server-installer "$dir/tests/windows/zelvona_test_recorder.exe" \
    --out "$out/telepito" --pfx "$certs/signer.pfx" --password-file "$certs/password" \
    --ca-file "$certs/ca.pem" "${twin[@]}" || { log "the release could not be made"; exit 1; }
ls -l "$out/telepito"

headless=${ZELVONA_RUN_HEADLESS:-}
[ -z "${DISPLAY:-}" ] && headless=1
if [ -n "$headless" ]; then
    unset DISPLAY
    xvfb_start || exit 1
fi
log "a fresh Wine prefix"
wine_prefix_new || exit 1
if [ -z "$headless" ]; then
    # A person's display has a window manager: let it frame the windows.
    wine_cmd reg delete 'HKCU\Software\Wine\X11 Driver' /f >/dev/null 2>&1
fi
# The setup grants through the folders it holds and starts no access-control
# tool: the stand-in takes the system folder's tool's place (the 32-bit
# program's system folder is syswow64), with Wine told to run it rather than
# its built-in, so that one started would show in the record.
system_dir="$WINEPREFIX/drive_c/windows/system32"
[ "$build" = win32 ] && [ -d "$WINEPREFIX/drive_c/windows/syswow64" ] &&
    system_dir="$WINEPREFIX/drive_c/windows/syswow64"
cp "$dir/tests/windows/zelvona_test_recorder.exe" "$system_dir/cacls.exe"
wine_cmd reg add 'HKCU\Software\Wine\DllOverrides' /v cacls.exe /d native /f >/dev/null 2>&1

record=$(wine_cmd winepath -w "$out/record.log" 2>/dev/null)
export ZELVONA_RECORDER_LOG="$record" ZELVONA_RECORDER_SLEEP=2000
status=0
if [ -z "$headless" ]; then
    log "the wizard is open on $DISPLAY: install, then close it"
    wine_run "$out/telepito/ZelvonaTelepito.exe"
    status=$?
else
    log "driving the wizard through an install with both components"
    wine_run "$dir/tests/e2e/install_demo.exe" drive "$(wine_cmd winepath -w "$out/telepito" 2>/dev/null)" \
        "$(wine_cmd winepath -w "$out/screens" 2>/dev/null)" | tr -d '\r'
    status=${PIPESTATUS[0]}
fi
unset ZELVONA_RECORDER_LOG ZELVONA_RECORDER_SLEEP
sleep 3 # the installed program's stand-in records itself after its pause

# A registry key of the program's (32-bit) view, as UTF-8: reg.exe writes to a
# pipe in the OEM code page, 852 on a Hungarian Windows.
reg_query() {
    wine_cmd reg query "$1" /reg:32 2>/dev/null | iconv -f CP852 -t UTF-8 | tr -d '\r'
}
query() {
    reg_query "$1" | sed -e '/^$/d' -e 's/^/    /'
}
# A Windows path from the registry as a path of this machine.
unix_path() { wine_cmd winepath -u "$1" 2>/dev/null | sed 's:/$::'; }

echo
echo "== Product settings (HKLM\\SOFTWARE\\Zelvona, 32-bit view)"
query 'HKLM\SOFTWARE\Zelvona'
echo "== Uninstall entry"
query 'HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Zelvona'
settings=$(reg_query 'HKLM\SOFTWARE\Zelvona')
program_dir=$(sed -n 's/^ *InstallPath *REG_SZ *//p' <<<"$settings")
data_dir=$(sed -n 's/^ *DataPath *REG_SZ *//p' <<<"$settings")
for folder in "$program_dir" "$data_dir"; do
    [ -n "$folder" ] || continue
    echo "== $folder"
    (cd "$(unix_path "$folder")" && find . -mindepth 1 | sort | while read -r f; do
        name=$(tr / '\\' <<<"${f#./}")
        if [ -d "$f" ]; then echo "    $name\\"; else echo "    $name  $(stat -c %s "$f") bytes"; fi
    done)
done
mapfile -t product_rows <<<"$product_files"
for row in "${product_rows[@]}"; do
    f=${row%%$'\t'*} target=${row#*$'\t'}
    f=${f//\\//}
    folder=$data_dir
    [ "$target" = program ] && folder=$program_dir
    [ -n "$folder" ] || continue
    cmp -s "$out/product/$f" "$(unix_path "$folder")/$f" || echo "    $f DIFFERS from the packaged file"
done
[ -n "$program_dir" ] && echo "(the installed files were compared with the packaged ones)"
echo "== Shortcuts"
wine_run "$dir/tests/e2e/install_demo.exe" links 2>/dev/null | tr -d '\r' | sed 's/^/    /'
echo "== Programs the setup started (their command lines)"
# The installed program is started as the signed-in user through the desktop
# shell where it can be: it then has the shell's environment and its stand-in
# records beside itself.
installed_record=
[ -n "$program_dir" ] && installed_record="$(unix_path "$program_dir")/Zelvona.exe.log"
if [ -f "$out/record.log" ] || [ -f "$installed_record" ]; then
    cat "$out/record.log" "$installed_record" 2>/dev/null | tr -d '\r' |
        sed -n -e 's/^cmdline=/    /p' -e 's/^parentexe=\(.*\)/        (started by \1)/p'
else
    echo "    none"
fi
if [ -n "$headless" ]; then
    # The four pictures install_demo takes: a missing one fails the run.
    if ! screenshots_to_png "$out/screens" "$out" 1-components 2-agreement 3-progress 4-result; then
        [ "$status" -eq 0 ] && status=1
    fi
    rmdir "$out/screens" 2>/dev/null
    echo "== Screenshots"
    ls -1 "$out"/*.png 2>/dev/null | sed 's/^/    /'
fi
exit "$status"
