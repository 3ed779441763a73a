#!/usr/bin/env bash
# Windows part of the tests: builds the 32-bit product and the 64-bit twin
# (tests on), then runs every registered Windows test program
# (<build>/windows-tests.txt, see cmake/ZelvonaWindowsTest.cmake) under Wine,
# each build in a fresh prefix, with Xvfb for those that need a display.
# Which builds run: ZELVONA_WIN_BUILD (scripts/wine-env.sh).
# Usage: test-windows.sh RESULTS_FILE
# Records "windows-build P F" (builds that compiled), "windows-xp-imports P F"
# (the shipped 32-bit programs load on Windows XP), "windows-system-imports P F"
# (the shipped programs of both builds import only libraries that Windows
# takes from its own folder), "windows-win32 P F" and
# "windows-win64 P F" (GoogleTest counts; a missing or crashed program counts
# as a failure), and "windows-same-results" when both builds ran.
set -uo pipefail
source "$(dirname "$0")/common.sh"
source "$ZELVONA_ROOT/scripts/wine-env.sh"
results=$1
status=0

trap wine_cleanup EXIT
trap 'wine_cleanup; exit 130' INT TERM

if ! wine_ensure_packages; then
    log "the Windows toolchains or Wine could not be installed"
    record_result "$results" windows-build 0 1
    exit 1
fi

# Every run builds the shipped 32-bit program (it must compile and link) and the twin.
build_passed=0 build_failed=0
for build in win32 win64; do
    dir=$(wine_build_dir "$build")
    log "building $build in $dir"
    start=$SECONDS
    # A test program that no longer builds must not run from an older build.
    if [ -f "$dir/windows-tests.txt" ]; then
        cut -f1 "$dir/windows-tests.txt" | while read -r exe; do rm -f "$exe"; done
    fi
    if wine_build "$build"; then
        build_passed=$((build_passed + 1))
        log "$build built in $((SECONDS - start)) s"
    else
        log "$build build FAILED (test programs that built still run)"
        build_failed=$((build_failed + 1))
        status=1
    fi
done
record_result "$results" windows-build "$build_passed" "$build_failed"

# The shipped 32-bit programs must still load on Windows XP, which no Wine
# prefix can show: Wine has every later function too.
win32_dir=$(wine_build_dir win32)
if "$ZELVONA_ROOT/scripts/xp-imports.sh" "$win32_dir/setup/ZelvonaTelepito.exe" \
    "$win32_dir/tools/zelvona-package.exe"; then
    log "the 32-bit programs import nothing that Windows XP lacks"
    record_result "$results" windows-xp-imports 1 0
else
    record_result "$results" windows-xp-imports 0 1
    status=1
fi

# A library imported from anywhere else would be looked for beside the setup
# first, and run with administrator rights before its first line.
win64_dir=$(wine_build_dir win64)
if "$ZELVONA_ROOT/scripts/system-imports.sh" "$win32_dir/setup/ZelvonaTelepito.exe" \
    "$win32_dir/tools/zelvona-package.exe" "$win64_dir/setup/ZelvonaTelepito.exe" \
    "$win64_dir/tools/zelvona-package.exe"; then
    log "the shipped programs import only libraries of the system folder"
    record_result "$results" windows-system-imports 1 0
else
    record_result "$results" windows-system-imports 0 1
    status=1
fi

mapfile -t builds < <(wine_selected_builds)

# Runs one GoogleTest program; adds its counts to run_passed/run_failed and
# its passed test names to $2.
run_gtest_program() {
    local exe=$1 names=$2 out rc passed failed
    out=$(mktemp)
    log "running $(basename "$exe")"
    wine_run "$exe" --gtest_color=no 2>&1 | sed -u 's/\r$//' | tee "$out"
    rc=${PIPESTATUS[0]}
    passed=$(sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\..*/\1/p' "$out" | tail -n 1)
    failed=$(sed -nE 's/^\[  FAILED  \] ([0-9]+) tests?, listed below.*/\1/p' "$out" | tail -n 1)
    grep -E '^\[       OK \] ' "$out" | sed -E 's/ \([0-9]+ ms\)$//' | sed "s|^|$(basename "$exe"): |" >>"$names"
    rm -f "$out"
    if [ -z "$passed" ]; then
        # No summary: the program crashed, hung or never started.
        log "$(basename "$exe") gave no GoogleTest summary (exit status $rc): counted as a failure"
        failed=$(( ${failed:-0} + 1 ))
        passed=0
    elif [ "$passed" -eq 0 ] && [ -z "$failed" ]; then
        log "$(basename "$exe") ran no tests: counted as a failure"
        failed=1
    elif [ "$rc" -ne 0 ] && [ "${failed:-0}" -eq 0 ]; then
        log "$(basename "$exe") ended with status $rc after its tests: counted as a failure"
        failed=1
    fi
    run_passed=$((run_passed + passed))
    run_failed=$((run_failed + ${failed:-0}))
}

names_dir=$(mktemp -d)
trap 'wine_cleanup; rm -rf "$names_dir"' EXIT
for build in "${builds[@]}"; do
    dir=$(wine_build_dir "$build")
    run_passed=0 run_failed=0
    manifest="$dir/windows-tests.txt"
    if [ ! -s "$manifest" ]; then
        log "no Windows test programs registered in $manifest"
        record_result "$results" "windows-$build" 0 1
        status=1
        continue
    fi
    start=$SECONDS
    log "testing $build under Wine ($(wine --version 2>/dev/null))"
    if ! wine_prefix_new; then
        record_result "$results" "windows-$build" 0 1
        status=1
        continue
    fi
    log "prefix ready in $((SECONDS - start)) s"
    # The desktop, and the shell the installs start the installed program
    # through, must live as long as the tests do, as on Windows.
    if ! xvfb_start || ! wine_keep_desktop "$dir"; then
        record_result "$results" "windows-$build" 0 1
        status=1
        wine_prefix_drop
        continue
    fi
    while IFS=$'\t' read -r exe display; do
        [ -n "$exe" ] || continue
        if [ ! -f "$exe" ]; then
            log "test program missing: $exe"
            run_failed=$((run_failed + 1))
            continue
        fi
        if [ "$display" = display ]; then
            xvfb_start || { run_failed=$((run_failed + 1)); continue; }
        fi
        run_gtest_program "$exe" "$names_dir/$build"
    done <"$manifest"
    wine_prefix_drop
    log "$build under Wine: $run_passed passed, $run_failed failed, $((SECONDS - start)) s"
    record_result "$results" "windows-$build" "$run_passed" "$run_failed"
    [ "$run_failed" -eq 0 ] || status=1
done
xvfb_stop

# The twin stands in for the 32-bit program only if both pass the same tests.
if [ -f "$names_dir/win32" ] && [ -f "$names_dir/win64" ]; then
    if diff <(sort "$names_dir/win32") <(sort "$names_dir/win64") >/dev/null; then
        log "the 32-bit program and the 64-bit twin passed the same tests"
        record_result "$results" windows-same-results 1 0
    else
        log "the 32-bit program and the 64-bit twin passed different tests:"
        diff <(sort "$names_dir/win32") <(sort "$names_dir/win64") >&2
        record_result "$results" windows-same-results 0 1
        status=1
    fi
fi
exit $status
